/*
 * Implements the three-band equaliser of low shelf, peak and high shelf. design fixes each band's
 * type and calls update, which redesigns a band's matched biquad only when its inputs differ from
 * those it was last designed from. prepare sets each band's rate, sizes its per-channel state and
 * clears it. filter runs channel pairs through a StereoCascade of all three bands, sample by
 * sample, and runs any remaining channel band after band.
 */
#include "send_edition/dsp/Equaliser.h"

#include <algorithm>
#include <cmath>

namespace kestrova::send_edition
{
namespace
{
// The shelves' fixed Q, as the single-precision 0.71 the design has always used.
constexpr float shelfQ = 0.71f;
} // namespace

// Any type other than the two shelves maps to a peak; update returns before designing a band that
// is off.
DesignType toDesignType (BandType type) noexcept
{
    switch (type)
    {
        case BandType::lowShelf: return DesignType::lowShelf;
        case BandType::highShelf: return DesignType::highShelf;
        default: return DesignType::peak;
    }
}

// At -100 dB or below the gain is 0; otherwise it is 10^(dB/20), so -6 dB gives about 0.501.
float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

void EqBand::update (float newFrequency, float newQ, float linearGain) noexcept
{
    frequency = newFrequency;
    q = newQ;
    gain = linearGain;
    if (bandType == BandType::off)
        return;
    // The linear gain is turned back into decibels for the design, floored at -100 dB; a zero or
    // negative gain also gives -100 dB.
    const float gainDb = gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    const DesignInputs inputs { bandType, sampleRate, frequency, q, gainDb };
    // If nothing has changed since the last design, the band keeps its coefficients, so steady
    // settings cost no redesign on each block.
    if (filter.isDesigned() && inputs == designedFrom)
        return;
    design = designMatchedBiquad (frequency, gainDb, q, toDesignType (bandType), sampleRate);
    filter.setCoefficients (design);
    designedFrom = inputs;
}

void ThreeBandEqualiser::prepare (double sampleRate, int numChannels)
{
    // At least one channel of state is kept even when the host asks for none.
    const int channels = std::max (numChannels, 1);
    for (auto& b : bands)
    {
        b.sampleRate = sampleRate;
        // State is resized only when the channel count changes, but it is cleared on every
        // prepare.
        if (b.numChannels != channels)
        {
            b.filter.resize (channels);
            b.numChannels = channels;
        }
        b.filter.clearState();
    }
}

void ThreeBandEqualiser::design (const EqualiserSettings& s) noexcept
{
    // The types are reassigned on every call, so bands 0, 1 and 2 are always the low shelf, the
    // peak and the high shelf.
    bands[0].bandType = BandType::lowShelf;
    bands[0].update (s.lowShelfFreq, shelfQ, decibelsToGain (s.lowShelfGain));
    bands[1].bandType = BandType::peak;
    bands[1].update (s.peakFreq, s.peakQ, decibelsToGain (s.peakGain));
    bands[2].bandType = BandType::highShelf;
    bands[2].update (s.highShelfFreq, shelfQ, decibelsToGain (s.highShelfGain));
}

std::optional<StereoCascade> ThreeBandEqualiser::stereoCascade (int firstChannel) noexcept
{
    // Without a cascade the caller falls back to band-by-band filtering: this happens when a band
    // is not yet designed or lacks state for both firstChannel and firstChannel + 1.
    for (auto& b : bands)
        if (! b.filter.isDesigned() || b.filter.getNumChannels() < firstChannel + 2)
            return std::nullopt;
    const SvfCoefficients* const coefficients[3] { &bands[0].filter.getCoefficients(),
                                                   &bands[1].filter.getCoefficients(),
                                                   &bands[2].filter.getCoefficients() };
    SvfState* const left[3] { bands[0].filter.channelStates() + firstChannel, bands[1].filter.channelStates() + firstChannel,
                              bands[2].filter.channelStates() + firstChannel };
    // The right channel's state is taken as the next entry after the left one in channelStates.
    SvfState* const right[3] { left[0] + 1, left[1] + 1, left[2] + 1 };
    return StereoCascade (coefficients, left, right);
}

void ThreeBandEqualiser::filter (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr)
        return;
    // Channel pairs run sample by sample through the cascade (the same result as band after
    // band, with the three recursions overlapping); anything else band after band.
    int done = 0;
    // done counts the channels already handled. With three channels, 0 and 1 go through the
    // cascade and 2 goes band by band; with one channel, this loop does not run.
    for (; done + 1 < numChannels; done += 2)
    {
        auto cascade = stereoCascade (done);
        // A break leaves this pair and every later channel to the band-by-band loop below.
        if (! cascade || channels[done] == nullptr || channels[done + 1] == nullptr)
            break;
        float* l = channels[done];
        float* r = channels[done + 1];
        cascade->process (l, r, numSamples);
        cascade->finish();
    }
    // Each band filters the remaining channels in place, with the same pointer as input and
    // output.
    for (auto& b : bands)
        for (int ch = done; ch < numChannels; ++ch)
            b.filter.processChannel (ch, channels[ch], channels[ch], numSamples);
}

// Each block redesigns only where settings changed, then filters.
void ThreeBandEqualiser::process (float* const* channels, int numChannels, int numSamples,
                                  const EqualiserSettings& settings) noexcept
{
    design (settings);
    filter (channels, numChannels, numSamples);
}
} // namespace kestrova::send_edition
