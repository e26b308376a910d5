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

DesignType toDesignType (BandType type) noexcept
{
    switch (type)
    {
        case BandType::lowShelf: return DesignType::lowShelf;
        case BandType::highShelf: return DesignType::highShelf;
        default: return DesignType::peak;
    }
}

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
    const float gainDb = gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    design = designMatchedBiquad (frequency, gainDb, q, toDesignType (bandType), sampleRate);
    filter.setCoefficients (design);
}

void ThreeBandEqualiser::prepare (double sampleRate, int numChannels)
{
    const int channels = std::max (numChannels, 1);
    for (auto& b : bands)
    {
        b.sampleRate = sampleRate;
        if (b.numChannels != channels)
        {
            b.filter.resize (channels);
            b.numChannels = channels;
        }
        b.filter.clearState();
    }
}

void ThreeBandEqualiser::process (float* const* channels, int numChannels, int numSamples,
                                  const EqualiserSettings& s) noexcept
{
    bands[0].bandType = BandType::lowShelf;
    bands[0].update (s.lowShelfFreq, shelfQ, decibelsToGain (s.lowShelfGain));
    bands[1].bandType = BandType::peak;
    bands[1].update (s.peakFreq, s.peakQ, decibelsToGain (s.peakGain));
    bands[2].bandType = BandType::highShelf;
    bands[2].update (s.highShelfFreq, shelfQ, decibelsToGain (s.highShelfGain));

    for (auto& b : bands)
        b.filter.process (channels, channels, numChannels, numSamples);
}
} // namespace kestrova::send_edition
