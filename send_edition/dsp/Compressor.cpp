/*
 * Runs the RMS compressor over a block in place. process first calls beginBlock, which derives the
 * threshold, ratio, make-up gain and time coefficients from the settings. It then works in chunks:
 * a mean-square detector runs over the mean of the channels, targetsFromMeanSquares turns those
 * mean squares into target reductions, the Smoother follows the targets, and apply multiplies
 * every channel by the resulting gain. The two recursions' states are written back to meanSquare
 * and gainReductionDb at the end of the block, so the next block continues from them.
 */
#include "send_edition/dsp/Compressor.h"

#include "send_edition/dsp/FastMath.h"

#include <cmath>

namespace kestrova::send_edition
{
namespace
{
// One-pole coefficient for a time constant given as the single-precision decimal, widened.
float onePoleCoefficient (double sampleRate, float seconds) noexcept
{
    // The coefficient is 1 - exp(-1 / (rate × T)); for example, 48000 Hz and 0.01 s give about
    // 0.00208 per sample.
    return static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * static_cast<double> (seconds))));
}
} // namespace

// Linear over the control: 0 gives -3 dB, 100 gives -50 dB and 40 gives -21.8 dB.
float CompressorState::thresholdDbFor (float compThreshold) noexcept
{
    return -3.0f - (compThreshold * 0.01f) * 47.0f;
}

// Only the rate is stored here; beginBlock derives the coefficients from it at the start of each
// block.
void CompressorState::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    meanSquare = 0.0f;
    gainReductionDb = 0.0f;
}

void CompressorState::beginBlock (const CompressorSettings& s) noexcept
{
    thresholdDb = thresholdDbFor (s.compThreshold);
    kneeDb = 8.0f;
    // The slope used below is 1 - 1/ratio: 0.9 with the limit on and about 0.618 without it.
    ratio = s.compLimit ? 10.0f : 2.618f;
    // At -100 dB or below the make-up gain is 0; otherwise it is 10^(dB/20), so 6 dB gives about
    // 1.995.
    makeupGain = s.compMakeup > -100.0f ? std::pow (10.0f, s.compMakeup * 0.05f) : 0.0f;
    rmsCoeff = onePoleCoefficient (sampleRate, 0.03f);
    attackCoeff = onePoleCoefficient (sampleRate, 0.01f);
    releaseFastCoeff = onePoleCoefficient (sampleRate, 0.1f);
    releaseSlowCoeff = onePoleCoefficient (sampleRate, 0.4f);
}

void CompressorState::targetsFromMeanSquares (float* values, int n) const noexcept
{
    // Silence reads about -120 dB and is floored at -100.
    const float halfKnee = kneeDb * 0.5f;
    const float slope = 1.0f - 1.0f / ratio;
    // The knee is 8 dB: dividing by 16 and multiplying by 1/16 round alike.
    const float perKneeWidth = 1.0f / (2.0f * kneeDb);
    for (int i = 0; i < n; ++i)
    {
        // The two tiny offsets keep both sqrt and the decibel conversion away from zero.
        const float u = std::sqrt (values[i] + 1.0e-12f) + 1.0e-9f;
        const float level = std::max (fastmath::gainToDecibels (u), -100.0f);
        const float over = level - thresholdDb;
        const float inKnee = slope * ((over + halfKnee) * (over + halfKnee)) * perKneeWidth;
        // At a threshold of -21.8 dB, a level of -10 dB is 11.8 dB over the threshold. That is
        // above the half knee of 4, so the target is 0.618 × 11.8 ≈ 7.3 dB. At 0 dB over, the knee
        // gives 0.618 × 16/16 = 0.618 dB, and at 4 dB over both branches give 2.47 dB.
        values[i] = over > halfKnee ? slope * over : (over > -halfKnee ? inKnee : 0.0f);
    }
}

void CompressorState::apply (float* const* channels, int numChannels, int start, int n, const float* reduction) const noexcept
{
    float gain[kChunk];
    for (int i = 0; i < n; ++i)
        gain[i] = (reduction[i] < 100.0f ? fastmath::decibelsToGain (-reduction[i]) : 0.0f) * makeupGain;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch] + start;
        for (int i = 0; i < n; ++i)
            samples[i] *= gain[i];
    }
}

void CompressorState::process (float* const* channels, int numChannels, int numSamples,
                               const CompressorSettings& settings) noexcept
{
    // beginBlock runs before the empty-input check, and the early return leaves meanSquare and
    // gainReductionDb as they were.
    beginBlock (settings);
    if (numChannels <= 0 || channels == nullptr || numSamples <= 0)
        return;

    // The detector of chunk k + 1 runs in the same loop as the smoothing of chunk k: two
    // independent recursions that the processor overlaps, each still in sample order.
    const float count = static_cast<float> (numChannels);
    // Detection uses the plain average of the channels, so the compressor sets one gain for all of
    // them.
    auto mean = [=] (int i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            sum += channels[ch][i];
        return sum / count;
    };
    // This rounds up: 100 samples give two chunks of 64 and 36. length is 0 for any index past the
    // end, so the last pass detects nothing.
    const int chunks = (numSamples + kChunk - 1) / kChunk;
    auto length = [=] (int k) { return k < chunks ? std::min (kChunk, numSamples - k * kChunk) : 0; };
    // The two halves alternate: chunk k's targets are smoothed in place in values[k % 2] while
    // chunk k + 1's detection fills the other half.
    float values[2][kChunk];
    auto detection = detector();
    auto smoothing = smoother();

    // The first chunk is detected before the loop, so each pass finds its targets already waiting.
    for (int i = 0; i < length (0); ++i)
        values[0][i] = detection.step (mean (i));
    targetsFromMeanSquares (values[0], length (0));

    for (int k = 0; k < chunks; ++k)
    {
        const int start = k * kChunk;
        float* smoothed = values[k % 2];
        float* detected = values[(k + 1) % 2];
        const int toDetect = length (k + 1);
        for (int i = 0; i < length (k); ++i)
        {
            smoothed[i] = smoothing.step (smoothed[i]);
            if (i < toDetect)
                detected[i] = detection.step (mean (start + kChunk + i));
        }
        // The detector reads chunk k + 1 before apply has changed it, and apply changes only chunk
        // k, so detection always sees the input before any gain.
        targetsFromMeanSquares (detected, toDetect);
        apply (channels, numChannels, start, length (k), smoothed);
    }
    // Written back so that the next block continues both recursions where this one stopped.
    meanSquare = detection.ms;
    gainReductionDb = smoothing.g;
}
} // namespace kestrova::send_edition
