#pragma once

#include "common/dsp/DuckingEnvelope.h"
#include "common/dsp/PeakFilterCarve.h"

#include <atomic>

namespace kestrova::common
{
// The edition receiver's gain stage: the shared ducking envelope plus the EQ carve, with the two
// meter values an editor reads.
class Ducker
{
public:
    static constexpr int kMinimumGainBufferLength = 8192;

    struct Settings
    {
        float attackMs = 70.0f;
        float releaseMs = 400.0f;
        float amountDb = 15.0f;
        float thresholdDb = -35.0f;
        bool eqCarve = false;
        float carveFrequency = 2000.0f;
        float carveDepth = 12.0f;
        float carveWidth = 0.7f;
    };

    Ducker() noexcept;

    // maximumBlockSize is the host's announced block size.
    void prepare (double sampleRate, int maximumBlockSize);

    // The parameter push.
    void setParameters (const Settings& settings) noexcept;

    // In place on the delayed audio; sidechainPeak is linear.
    void process (float sidechainPeak, float* const* channels, int numChannels, int numSamples) noexcept;

    void reset() noexcept;

    std::atomic<float> gainReductionMeterDb { 0.0f };
    std::atomic<float> carveMeterDb { 0.0f };

    const DuckingEnvelope& getEnvelope() const noexcept { return envelope; }
    const PeakFilterCarve& getCarve() const noexcept { return carve; }
    bool isCarveOn() const noexcept { return eqCarve; }

private:
    DuckingEnvelope envelope { AttackLengthRule::kneed };
    PeakFilterCarve carve;
    bool eqCarve = false;
};
} // namespace kestrova::common
