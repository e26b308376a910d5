#pragma once

namespace kestrova::send_edition
{
struct CompressorSettings
{
    float compThreshold = 40.0f; // 0..100, maps to -3..-50 dB
    float compMakeup = 0.0f;     // dB
    bool compLimit = false;
};

// Feed-forward RMS compressor with an 8 dB soft knee, fixed attack and a program-dependent release;
// one gain per sample from the mean of all channels.
struct CompressorState
{
    double sampleRate = 44100.0;
    float thresholdDb = -18.0f;
    float ratio = 2.618f;
    float kneeDb = 8.0f;
    float makeupGain = 1.0f;
    float rmsCoeff = 0.001f;
    float attackCoeff = 0.001f;
    float releaseFastCoeff = 0.001f;
    float releaseSlowCoeff = 0.0001f;
    float meanSquare = 0.0f;
    float gainReductionDb = 0.0f; // current smoothed reduction, 0 or more

    void prepare (double newSampleRate) noexcept;
    void process (float* const* channels, int numChannels, int numSamples,
                  const CompressorSettings& settings) noexcept;

    static float thresholdDbFor (float compThreshold) noexcept;

private:
    void updateParameters (const CompressorSettings& settings) noexcept;
    // The gain-reduction recursion over n targets; returns the last value.
    float smoothReduction (const float* target, float* smoothed, int n, float g) const noexcept;
};
} // namespace kestrova::send_edition
