#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kestrova::common
{
// Milliseconds of the receivers' lookahead choices 0 to 5.
inline constexpr std::array<int, 6> kLookaheadChoicesMs { 0, 50, 100, 200, 500, 1000 };

// A bus slot holds 256 entries, one per block, so a receiver can look back at most 256 blocks
// (less its window's margin): every lookahead delay, a send's as much as a receiver's, is capped
// at this many blocks of the block size last prepared.
inline constexpr int kLookaheadCapBlocks = 240;

// A lookahead is whole milliseconds 0..1000; this rate stands in while none is known.
inline constexpr int kLargestLookaheadMs = 1000;
inline constexpr double kFallbackSampleRate = 48000.0;

// Choice value → ms: nearest index (ties to even), clamped into the table.
int lookaheadMsForChoice (float choiceValue) noexcept;

// llrint(clamp(ms, 0, 1000) × 0.001 × rate), halves to even.
int64_t lookaheadMsToSamples (int ms, double sampleRate) noexcept;

// The delay and latency set in prepareToPlay: the lookahead at the prepared rate, capped at
// kLookaheadCapBlocks × max(1, blockSize).
int64_t preparedLookaheadSamples (int ms, double sampleRate, int blockSize) noexcept;

// The latency reported outside prepareToPlay: at the known rate or the fallback, capped as the
// last prepare would cap it. preparedBlockSize is that prepare's max(1, block size), 0 before any
// prepare (no block size is known then, so nothing is capped).
int64_t reportedLookaheadSamples (int ms, double sampleRate, int preparedBlockSize) noexcept;

// The largest delay that a latency report can ask of a delay line prepared at this rate and
// block size.
int64_t largestReportableLookaheadSamples (double sampleRate, int blockSize) noexcept;

// A processor's lookahead delay, kept to kLookaheadCapBlocks of the block size it was last
// prepared with, whenever the delay is set. prepare runs on the host's prepare thread, reported on
// the message thread.
class LookaheadCap
{
public:
    // Notes the block size; the delay for ms at the prepared rate and block size.
    int64_t prepare (int ms, double sampleRate, int blockSize) noexcept;
    // The delay reported outside prepareToPlay (reportedLookaheadSamples with the noted size).
    int64_t reported (int ms, double sampleRate) const noexcept;

private:
    std::atomic<int> preparedBlockSize { 0 }; // max(1, block size); 0 before the first prepare
};

} // namespace kestrova::common
