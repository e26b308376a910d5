#pragma once

#include <algorithm>
#include <cmath>

namespace kestrova::common
{
// The two peaks a send publishes per block and the larger of them.
struct BlockPeaks
{
    float peak[2] { 0.0f, 0.0f };
    float maxPeak = 0.0f;
};

// Largest absolute sample of each of the first two channels; all zero for a buffer flagged as
// cleared. Never reads more channels than numChannels.
inline BlockPeaks measureBlockPeaks (const float* const* channels, int numChannels, int numSamples,
                                     bool bufferIsClear) noexcept
{
    BlockPeaks peaks;
    if (bufferIsClear || channels == nullptr)
        return peaks;
    const int measured = std::min (numChannels, 2);
    for (int ch = 0; ch < measured; ++ch)
    {
        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (channels[ch][i]));
        peaks.peak[ch] = peak;
        peaks.maxPeak = std::max (peaks.maxPeak, peak);
    }
    return peaks;
}

// Linear gate threshold of a gate setting in dBFS; at -60 (the bottom) only silence stays closed.
inline float gateThreshold (float gateDb) noexcept
{
    return gateDb > -60.0f ? std::pow (10.0f, gateDb * 0.05f) : 0.0f;
}

// Strictly above the threshold: a block that only reaches it, or digital silence, stays closed.
inline bool isGateOpen (float maxPeak, float threshold, bool sendBypassed) noexcept
{
    return ! sendBypassed && maxPeak > threshold;
}

// What goes into the bus: the peaks while the gate is open, zeros otherwise, so receivers keep
// seeing the send's blocks and positions without ducking on them.
inline BlockPeaks gatedPeaks (const BlockPeaks& measured, bool gateOpen) noexcept
{
    return gateOpen ? measured : BlockPeaks {};
}
} // namespace kestrova::common
