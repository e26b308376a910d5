/*
 * Maps the carve frequency between Hz and a 0..1 control position with 2 kHz at the middle, snaps
 * it to steps that depend on the frequency, converts it to and from text, and builds the
 * receiver's parameter layout. The three mapping functions go into one NormalisableRange, so the
 * host, the knob and the text entry all use the same curve, and the two text functions are handed
 * to the frequency parameter's attributes.
 */
#include "receiver_edition/ReceiverEditionParameters.h"

#include <cmath>
#include <cstdio>

namespace kestrova::receiver_edition
{
namespace
{
// Normalised log position of 2 kHz between start and end (2/3 for 20..20000).
float centreProportion (float lnStart, float span) noexcept
{
    return (std::log (2000.0f) - lnStart) / span;
}
} // namespace

float carveFrequencyFrom0To1 (float start, float end, float proportion) noexcept
{
    const auto lnS = std::log (start);
    const auto span = std::log (end) - lnS;
    const auto f = centreProportion (lnS, span);
    // The clamped proportion becomes e in -1..1, with 0 at the middle of the control.
    const auto e = 2.0f * juce::jlimit (0.0f, 1.0f, proportion) - 1.0f;
    // Each half is quadratic in e, so g equals f at the middle and reaches 0 or 1 at the ends. For
    // 20..20000, f is 2/3: proportion 0.25 gives e = -0.5 and g = 2/3 - 0.25 x 2/3 = 0.5, about
    // 632 Hz, while 0.5 gives exactly 2000 Hz.
    const auto g = e < 0.0f ? f - e * e * f : f + (1.0f - f) * e * e;
    return std::exp (lnS + g * span);
}

float carveFrequencyTo0To1 (float start, float end, float value) noexcept
{
    const auto lnS = std::log (start);
    const auto span = std::log (end) - lnS;
    const auto f = centreProportion (lnS, span);
    // The value is clamped to the range before its log is taken, so the log never sees zero or a
    // negative number.
    const auto h = (std::log (juce::jlimit (start, end, value)) - lnS) / span;
    // Inverts the matching half of the quadratic. For example, 632 Hz gives h = 0.5, (f - h) / f =
    // 0.25 and a root of 0.5, so 0.25 comes back. The max keeps the argument of the root from
    // going negative.
    if (f > h)
        return 0.5f - std::sqrt (std::max ((f - h) / f, 0.0f)) / 2.0f;
    return 0.5f + std::sqrt (std::max ((h - f) / (1.0f - f), 0.0f)) / 2.0f;
}

float carveFrequencySnap (float start, float end, float value) noexcept
{
    auto v = juce::jlimit (start, end, value);
    // Steps get coarser as the frequency rises: 1234 Hz uses 25 Hz steps and becomes 1225, while
    // 99.6 Hz uses 1 Hz steps and becomes 100.
    const auto step = v < 100.0f ? 1.0f : v < 500.0f ? 5.0f : v < 1000.0f ? 10.0f : v < 5000.0f ? 25.0f : v < 10000.0f ? 50.0f : 100.0f;
    v = std::round (v / step) * step; // halves away from zero
    // Rounding can land outside start or end, so the result is clamped a second time.
    return juce::jlimit (start, end, v);
}

juce::NormalisableRange<float> carveFrequencyRange()
{
    return { 20.0f, 20000.0f, carveFrequencyFrom0To1, carveFrequencyTo0To1, carveFrequencySnap };
}

juce::String carveFrequencyToText (float value, int)
{
    // 12345 gives "12.3k" and 1500 gives "1.50k"; below 1000, %g drops trailing zeros, so 440
    // gives "440 Hz".
    if (value >= 10000.0f)
        return juce::String (value / 1000.0f, 1) + "k";
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 2) + "k";
    char text[32];
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (value));
    return juce::String (text) + " Hz";
}

float carveFrequencyFromText (const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();
    // A 'k' anywhere in the text multiplies by 1000, and every character other than digits and
    // dots is dropped. So "1.5k" and "1.50k" both read as 1500, "440 Hz" reads as 440, and text
    // with no digits reads as 0.
    const auto multiplier = cleaned.containsChar ('k') ? 1000.0f : 1.0f;
    const auto digits = cleaned.retainCharacters ("0123456789.");
    return (digits.isEmpty() ? 0.0f : digits.getFloatValue()) * multiplier;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The shared receiver parameters are added first, so the parameters below follow them in the
    // layout.
    common::appendSharedReceiverParameters (layout, "Recv  ");

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::eqCarve, 1 }, "EQ Carve", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::meterSource, 1 }, "Meter Source", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::carveFreq, 1 }, "Carve Frequency", carveFrequencyRange(), 2000.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (carveFrequencyToText)
            .withValueFromStringFunction (carveFrequencyFromText)));
    // The skew puts 12 dB, which is also the default, at the middle of the knob; values step by
    // 0.1 dB.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::carveDepth, 1 }, "Carve Depth",
        juce::NormalisableRange<float> (0.0f, 36.0f, 0.1f, common::skewForCentre (0.0f, 36.0f, 12.0f)), 12.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float v, int) { return juce::String (v, 1) + " dB"; })));
    // Width steps by 0.01 with 1.0 at the middle, so the default of 0.7 sits below the middle.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { ids::carveWidth, 1 }, "Carve Width",
        juce::NormalisableRange<float> (0.3f, 5.0f, 0.01f, common::skewForCentre (0.3f, 5.0f, 1.0f)), 0.7f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [] (float v, int) { return juce::String (v, 2); })));
    return layout;
}
} // namespace kestrova::receiver_edition
