/*
 * These tests build a KestrovaSendAudioProcessor and check its public face against fixed
 * expectations: the parameter list, the bus choice labels and program identity, and which
 * input/output layouts it accepts. Every test first calls usePrivateSharedMemory with its own tag,
 * and only then constructs the processor. The parameter test walks getParameters() alongside the
 * expectedRows table by index, so the table's order is the order the processor must publish.
 */
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

using kestrova::send_edition::KestrovaSendAudioProcessor;

namespace
{
// Each row holds the values one parameter must report. The range fields are compared exactly with
// the parameter's NormalisableRange, and defaultValue is given in real units, not normalised.
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue; // the switches: 0, 1, 1, 1, default
};

// Row i must match params[i], so these 17 rows double as the required layout order, from "bus"
// first to "highShelfGain" last.
const ParameterRow expectedRows[] = {
    { "bus", "Send ", 0, 3, 1, 1, 0 },
    { "gate", "Gate", -60, 0, 1, 1.2f, -60 },
    { "compEnabled", "Compressor", 0, 1, 1, 1, 0 },
    { "eqEnabled", "Equalizer", 0, 1, 1, 1, 0 },
    { "compressorFirst", "Compressor First", 0, 1, 1, 1, 1 },
    { "preProcess", "Pre-Process", 0, 1, 1, 1, 0 },
    { "sendBypass", "Send Bypass", 0, 1, 1, 1, 0 },
    { "compThreshold", "Threshold", 0, 100, 0.25f, 1, 40 },
    { "compMakeup", "Makeup Gain", -18, 18, 0.1f, 1, 0 },
    { "compLimit", "Limit", 0, 1, 1, 1, 0 },
    { "lowShelfFreq", "Low Shelf Freq", 20, 500, 0.1f, 0.4f, 100 },
    { "lowShelfGain", "Low Shelf Gain", -18, 18, 0.1f, 1, 0 },
    { "peakFreq", "Peak Freq", 200, 8000, 1, 0.3f, 1000 },
    { "peakGain", "Peak Gain", -18, 18, 0.1f, 1, 0 },
    { "peakQ", "Peak Bandwidth", 0.1f, 10, 0.01f, 0.5f, 0.7f },
    { "highShelfFreq", "High Shelf Freq", 1000, 20000, 1, 0.3f, 8000 },
    { "highShelfGain", "High Shelf Gain", -18, 18, 0.1f, 1, 0 },
};
} // namespace

TEST (SendEditionParameters, SeventeenInLayoutOrderWithTheirRangesAndDefaults)
{
    kestrova::test::usePrivateSharedMemory ("params");
    KestrovaSendAudioProcessor processor;
    const auto& params = processor.getParameters();
    // This is an ASSERT rather than an EXPECT so the test stops when the counts differ; otherwise
    // the loop could index expectedRows past its end.
    ASSERT_EQ (params.size(), static_cast<int> (std::size (expectedRows)));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expectedRows[i];
        // Every parameter must be ranged. A null cast means some other parameter type, and the
        // ASSERT ends the test before p is dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (p->getParameterID(), row.id);
        // Passing 100 as the maximum length keeps names such as "Compressor First" from being
        // shortened before the comparison.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->getLabel().isEmpty());
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is stored normalised, so it goes back through the range before it is
        // compared in real units. FLOAT_EQ allows the rounding of the skewed conversion, for
        // example on peakQ's 0.7.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
    }
}

TEST (SendEditionParameters, BusChoicesProgramsAndIdentity)
{
    kestrova::test::usePrivateSharedMemory ("ident");
    KestrovaSendAudioProcessor processor;
    auto* bus = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("bus"));
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->choices, juce::StringArray ({ "Send  1", "Send  2", "Send  3", "Send  4" }));

    EXPECT_EQ (processor.getName(), "SEND+KestrovaXENRA");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Program 7 is outside the single program, and asking for it yields an empty name rather than
    // failing.
    EXPECT_TRUE (processor.getProgramName (7).isEmpty()); // no such program
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (SendEditionParameters, BusLayouts)
{
    kestrova::test::usePrivateSharedMemory ("layout");
    KestrovaSendAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    // Each case sets one input bus and one output bus. Only the matched mono and stereo pairs are
    // accepted; mismatched widths and 5.1 are refused.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // On a failure the message names the rejected or accepted pair, for example "Mono ->
        // Stereo".
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
