#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kestrova::common
{
// Delays a processor's own audio by its lookahead. Two channels are delayed; further channels of
// a block pass untouched. Output sample j is the input of exactly delaySamples earlier, whatever
// the block lengths (also blocks longer than the ring).
//
// The delay can change between prepares without allocating: prepare sizes the ring for the
// largest delay the line may be asked for, and setDelay hands a new length to the audio thread,
// which takes it at the start of its next block from a cleared ring, as after a prepare. So the
// delay applied can follow every latency report, whether or not the host prepares again.
class LookaheadDelayLine
{
public:
    static constexpr int kChannels = 2;

    // Sets the delay and clears the ring, sized for delays up to max(delayInSamples, maxDelay);
    // allocates only when that size changed. Message or prepare thread, never concurrently with
    // process.
    void prepare (int64_t delayInSamples, int64_t maxDelayInSamples = 0);

    // Any thread, lock- and allocation-free: the delay from the next block on, limited to the
    // size prepared. Asking for the length the line already has changes nothing.
    void setDelay (int64_t delayInSamples) noexcept;

    // In place; channelLimit is the processor's total number of input channels.
    void process (float* const* channels, int numChannels, int numSamples, int channelLimit) noexcept;

    // The delay of the latest block (before any block: the prepared one). Any thread.
    int getDelaySamples() const noexcept { return appliedDelay.load (std::memory_order_relaxed); }
    // The largest delay the prepared ring holds.
    int getMaxDelaySamples() const noexcept { return stride - 1; }
    int getBufferLength() const noexcept { return bufferLength; }

    // Frees the ring (destruction order of the first-generation receiver).
    void release();

private:
    void takeDelay (int delay) noexcept;

    std::vector<float> ring; // kChannels × stride, channel-major
    int stride = 1;          // the largest delay + 1
    int delaySamples = 0;
    int bufferLength = 1;    // delaySamples + 1: the part of each channel's stride in use
    int writePosition = 0;
    int32_t takenRequest = 0; // the request the audio thread last acted on
    std::atomic<int32_t> requestedDelay { 0 };
    std::atomic<int32_t> appliedDelay { 0 };

    static_assert (std::atomic<int32_t>::is_always_lock_free);
};
} // namespace kestrova::common
