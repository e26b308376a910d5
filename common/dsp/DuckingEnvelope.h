#pragma once

#include "common/dsp/GainTransition.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova::common
{
// The gain stage both receiver generations share: threshold decision, envelope, gain law. The
// envelope of each chunk is kept in the gain buffer; blocks longer than the buffer are ducked in
// buffer-sized chunks, so no block ever passes undone and nothing is written past the buffer.
class DuckingEnvelope
{
public:
    explicit DuckingEnvelope (AttackLengthRule rule) noexcept;

    // Rate (0 or below runs at 48000), 5 ms smoothing, lengths from the last settings, and a gain
    // buffer of gainBufferLength samples (at least one; allocates only when the length changed).
    void prepare (double sampleRate, int gainBufferLength);

    // The parameter push: attack and release in ms, amount and threshold in dB. A running
    // transition keeps its length; new lengths apply from the next change of target.
    void setParameters (float attackMs, float releaseMs, float amountDb, float thresholdDb) noexcept;

    void reset() noexcept;

    // Ducks numSamples samples of every channel in place. beforeGain (envelope, channels,
    // numChannels, offset, length) runs on each chunk after its envelope is known and before its
    // gain (the edition's carve). Returns the peak of the smoothed envelope over the block.
    template <typename BeforeGain>
    float process (float sidechainPeak, float* const* channels, int numChannels, int numSamples,
                   BeforeGain&& beforeGain) noexcept
    {
        transition.setTarget (sidechainPeak > threshold);

        const auto chunkLength = static_cast<int> (gainBuffer.size());
        float peak = 0.0f;
        for (int offset = 0; offset < numSamples && chunkLength > 0; offset += chunkLength)
        {
            const auto n = std::min (chunkLength, numSamples - offset);
            peak = std::max (peak, transition.fill (gainBuffer.data(), n));
            beforeGain (gainBuffer.data(), channels, numChannels, offset, n);
            applyGain (channels, numChannels, offset, n);
        }
        return peak;
    }

    float getThreshold() const noexcept { return threshold; }
    float getGainFactor() const noexcept { return gainFactor; }
    int getGainBufferLength() const noexcept { return static_cast<int> (gainBuffer.size()); }
    const GainTransition& getTransition() const noexcept { return transition; }

private:
    void applyGain (float* const* channels, int numChannels, int offset, int n) noexcept;

    std::vector<float> gainBuffer;
    GainTransition transition;
    float attackSetting = 0.005f;
    float releaseSetting = 0.15f;
    float threshold = 0.1f;
    float gainFactor = 0.0f;
};

// Gain for an envelope value: 10^(e × gainFactor / 20), or 0 at −100 dB and below. Taken as a
// power of two (log2(10) / 20 per dB), which costs half of powf and differs only in the last bit.
inline float duckingGain (float envelope, float gainFactor) noexcept
{
    const auto g = envelope * gainFactor;
    return g > -100.0f ? std::exp2 (g * 0.166096404744368f) : 0.0f;
}
} // namespace kestrova::common
