#pragma once

#include <cstdint>
#include <vector>

namespace kestrova::common
{
// Delays a processor's own audio by its lookahead. Two channels are delayed; further channels of
// a block pass untouched. Output sample j is the input of exactly delaySamples earlier, whatever
// the block lengths (also blocks longer than the ring).
class LookaheadDelayLine
{
public:
    static constexpr int kChannels = 2;

    // Sizes and clears the ring; allocates only when the length changed. Message or prepare
    // thread, never concurrently with process.
    void prepare (int64_t delayInSamples);

    // In place; channelLimit is the processor's total number of input channels.
    void process (float* const* channels, int numChannels, int numSamples, int channelLimit) noexcept;

    int getDelaySamples() const noexcept { return delaySamples; }
    int getBufferLength() const noexcept { return bufferLength; }

    // Frees the ring (destruction order of the first-generation receiver).
    void release();

private:
    std::vector<float> ring; // kChannels × bufferLength, channel-major
    int delaySamples = 0;
    int bufferLength = 1;
    int writePosition = 0;
};
} // namespace kestrova::common
