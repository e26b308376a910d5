#pragma once

// Shared by the tests of both send generations: JUCE initialised once per executable, a private
// shared-memory prefix per test process and a settable millisecond counter.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <string>

namespace kestrova::test
{
// The platform's 32-bit millisecond counter and wall clock, under the test's control.
struct FakeMillisecondCounter
{
    FakeMillisecondCounter();
    ~FakeMillisecondCounter();
    static inline uint32_t now = 100000;
    static inline int64_t wallNow = 1'800'000'000'000;

    // Both clocks move on together.
    static void advance (int ms)
    {
        now += static_cast<uint32_t> (ms);
        wallNow += ms;
    }
};

// Gives this process (and the instances it creates afterwards) bus objects of its own.
void usePrivateSharedMemory (const std::string& tag);

// Builds a stereo buffer of n samples filled by f(channel, index).
template <typename Fill>
juce::AudioBuffer<float> makeBuffer (int channels, int n, Fill f)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, f (ch, i));
    return b;
}

// What a host does before audio: rate and block size known, then prepareToPlay.
void prepare (juce::AudioProcessor& processor, double sampleRate, int blockSize);

// The state block's XML, decoded the same way a host's reload would.
std::unique_ptr<juce::XmlElement> stateXml (juce::AudioProcessor& processor);
} // namespace kestrova::test
