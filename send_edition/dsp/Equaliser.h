#pragma once

#include "send_edition/dsp/EqualiserDesign.h"
#include "send_edition/dsp/StereoSvfCascade.h"
#include "send_edition/dsp/SvfFilter.h"

#include <array>
#include <cstddef>
#include <optional>

namespace kestrova::send_edition
{
enum class BandType
{
    off = 0,
    lowShelf = 5,
    highShelf = 6,
    peak = 7
};

DesignType toDesignType (BandType type) noexcept;

// 10^(dB / 20) in single precision, 0 at or below -100 dB.
float decibelsToGain (float db) noexcept;

struct EqBand
{
    BandType bandType = BandType::off;
    int numChannels = 0;
    double sampleRate = 44100.0;
    float frequency = 2000.0f;
    float q = 0.70710677f;
    float gain = 0.0f; // linear
    MatchedBiquad design;
    SvfFilter filter;

    // Stores the values and, unless the band is off, redesigns it.
    void update (float newFrequency, float newQ, float linearGain) noexcept;

private:
    // What the filter's coefficients were last computed from: the design is a pure function of
    // these, so the same inputs give the same coefficients and the work is skipped.
    struct DesignInputs
    {
        BandType type = BandType::off;
        double sampleRate = 0.0;
        float frequency = 0.0f, q = 0.0f, gainDb = 0.0f;
        bool operator== (const DesignInputs&) const = default;
    };
    DesignInputs designedFrom;
};

struct EqualiserSettings
{
    float lowShelfFreq = 100.0f, lowShelfGain = 0.0f;
    float peakFreq = 1000.0f, peakGain = 0.0f, peakQ = 0.7f;
    float highShelfFreq = 8000.0f, highShelfGain = 0.0f;
};

// Low shelf, peak and high shelf, redesigned from the settings at the start of every block.
class ThreeBandEqualiser
{
public:
    // Message thread: rebuilds the filters when the channel count changed, then clears every state.
    void prepare (double sampleRate, int numChannels);

    // design, then filter.
    void process (float* const* channels, int numChannels, int numSamples,
                  const EqualiserSettings& settings) noexcept;

    void design (const EqualiserSettings& settings) noexcept;
    // Filters the channels the bands were built for (at most numChannels), band after band.
    void filter (float* const* channels, int numChannels, int numSamples) noexcept;

    // Channels firstChannel and firstChannel + 1 sample by sample, when all three bands are
    // designed and built for them.
    std::optional<StereoCascade> stereoCascade (int firstChannel) noexcept;

    const EqBand& band (int index) const noexcept { return bands[static_cast<std::size_t> (index)]; }

private:
    std::array<EqBand, 3> bands;
};
} // namespace kestrova::send_edition
