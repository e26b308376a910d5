/*
 * Turns a lookahead choice into milliseconds and milliseconds into samples, capped at
 * kLookaheadCapBlocks blocks. LookaheadCap::prepare stores the block size it caps with, and
 * reported reads it back, so a report matches the delay the last prepare set at the same rate.
 */
#include "common/dsp/LookaheadLatency.h"

#include <algorithm>
#include <cmath>

namespace kestrova::common
{
namespace
{
int64_t capped (int64_t samples, int preparedBlockSize) noexcept
{
    // With no prepared block size nothing is capped; otherwise, e.g. 1000 ms at 48 kHz with block
    // 64 gives min(48000, 240 × 64 = 15360) = 15360.
    if (preparedBlockSize <= 0)
        return samples;
    return std::min<int64_t> (samples, static_cast<int64_t> (kLookaheadCapBlocks) * preparedBlockSize);
}
} // namespace

int lookaheadMsForChoice (float choiceValue) noexcept
{
    if (! std::isfinite (choiceValue))
        return kLookaheadChoicesMs[0];
    // nearbyint rounds halves to even in the default rounding mode.
    const auto index = std::nearbyint (static_cast<double> (choiceValue));
    // Example: a choice of 2.5 rounds to index 2 (100 ms), and 7 clamps to index 5 (1000 ms).
    const auto last = static_cast<double> (kLookaheadChoicesMs.size() - 1);
    return kLookaheadChoicesMs[static_cast<size_t> (std::clamp (index, 0.0, last))];
}

int64_t lookaheadMsToSamples (int ms, double sampleRate) noexcept
{
    const auto clampedMs = std::clamp (ms, 0, kLargestLookaheadMs);
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return 0;
    return static_cast<int64_t> (std::llrint (clampedMs * 0.001 * sampleRate));
}

int64_t preparedLookaheadSamples (int ms, double sampleRate, int blockSize) noexcept
{
    return capped (lookaheadMsToSamples (ms, sampleRate), std::max (1, blockSize));
}

int64_t reportedLookaheadSamples (int ms, double sampleRate, int preparedBlockSize) noexcept
{
    // A rate that is zero, negative or NaN fails the test and the fallback is used, whereas the
    // prepared path gives 0 for such a rate.
    return capped (lookaheadMsToSamples (ms, sampleRate > 0.0 ? sampleRate : kFallbackSampleRate), preparedBlockSize);
}

int64_t largestReportableLookaheadSamples (double sampleRate, int blockSize) noexcept
{
    return reportedLookaheadSamples (kLargestLookaheadMs, sampleRate, std::max (1, blockSize));
}

int64_t LookaheadCap::prepare (int ms, double sampleRate, int blockSize) noexcept
{
    preparedBlockSize.store (std::max (1, blockSize), std::memory_order_release);
    return preparedLookaheadSamples (ms, sampleRate, blockSize);
}

int64_t LookaheadCap::reported (int ms, double sampleRate) const noexcept
{
    return reportedLookaheadSamples (ms, sampleRate, preparedBlockSize.load (std::memory_order_acquire));
}
} // namespace kestrova::common
