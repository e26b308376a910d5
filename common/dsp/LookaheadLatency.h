#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestrova::common
{
// Milliseconds of the receivers' lookahead choices 0 to 5.
inline constexpr std::array<int, 6> kLookaheadChoicesMs { 0, 50, 100, 200, 500, 1000 };

// Receivers cap their prepared delay at this many blocks of the announced block size.
inline constexpr int kReceiverLookaheadCapBlocks = 240;

// A lookahead is whole milliseconds 0..1000; this rate stands in while none is known.
inline constexpr int kLargestLookaheadMs = 1000;
inline constexpr double kFallbackSampleRate = 48000.0;

// Choice value → ms: nearest index (ties to even), clamped into the table.
int lookaheadMsForChoice (float choiceValue) noexcept;

// llrint(clamp(ms, 0, 1000) × 0.001 × rate), halves to even.
int64_t lookaheadMsToSamples (int ms, double sampleRate) noexcept;

// The delay and latency set in prepareToPlay: the lookahead at the prepared rate, capped at
// capBlocks × max(1, blockSize) when a cap is given (receivers), uncapped otherwise (sends).
int64_t preparedLookaheadSamples (int ms, double sampleRate, int blockSize,
                                  std::optional<int> capBlocks) noexcept;

// The latency reported outside prepareToPlay: uncapped, at the known rate or the fallback.
int64_t idleLookaheadSamples (int ms, double sampleRate) noexcept;

// The largest delay a latency report can ask of a delay line prepared at this rate: the longest
// lookahead reported outside prepareToPlay, where receivers have no block cap either.
int64_t largestReportableLookaheadSamples (double sampleRate) noexcept;

} // namespace kestrova::common
