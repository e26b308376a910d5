#include "send_edition/dsp/Equaliser.h"

#include "send_edition/dsp/StereoSvfCascade.h"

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

void ThreeBandEqualiser::cascade (float* first, float* second, int firstChannel, int numSamples) noexcept
{
    const SvfCoefficients* const coefficients[3] { &bands[0].filter.getCoefficients(),
                                                   &bands[1].filter.getCoefficients(),
                                                   &bands[2].filter.getCoefficients() };
    auto statesOf = [this] (int ch, SvfState* (&out)[3])
    {
        for (int b = 0; b < 3; ++b)
            out[b] = bands[static_cast<std::size_t> (b)].filter.channelStates() + ch;
    };

    if (first != nullptr && second != nullptr)
    {
        SvfState* left[3];
        SvfState* right[3];
        statesOf (firstChannel, left);
        statesOf (firstChannel + 1, right);
        processStereoCascade (coefficients, left, right, first, second, numSamples);
        for (int b = 0; b < 3; ++b)
        {
            SvfFilter::recoverIfNonFinite (*left[b]);
            SvfFilter::recoverIfNonFinite (*right[b]);
        }
        return;
    }

    for (int k = 0; k < 2; ++k)
    {
        float* samples = k == 0 ? first : second;
        if (samples == nullptr)
            continue;
        SvfState* states[3];
        statesOf (firstChannel + k, states);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = SvfFilter::tick (*coefficients[2], *states[2],
                                          SvfFilter::tick (*coefficients[1], *states[1],
                                                           SvfFilter::tick (*coefficients[0], *states[0], samples[i])));
        for (auto* state : states)
            SvfFilter::recoverIfNonFinite (*state);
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

    const bool allDesigned = bands[0].filter.isDesigned() && bands[1].filter.isDesigned() && bands[2].filter.isDesigned();
    if (! allDesigned || channels == nullptr)
    {
        for (auto& b : bands)
            b.filter.process (channels, channels, numChannels, numSamples);
        return;
    }

    // The three bands in cascade per sample, two channels side by side: the same operations as
    // band after band over the block, but six recursions overlap in the pipeline.
    const int filtered = std::min (numChannels, bands[0].filter.getNumChannels());
    int ch = 0;
    for (; ch + 1 < filtered; ch += 2)
        cascade (channels[ch], channels[ch + 1], ch, numSamples);
    if (ch < filtered)
        cascade (channels[ch], nullptr, ch, numSamples);
}
} // namespace kestrova::send_edition
