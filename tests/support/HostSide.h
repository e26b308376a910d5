#pragma once

// What a host does to a processor, for the tests and benchmarks that drive one directly: a play
// head that reports a settable position while playing, and parameters set and read in their
// plain units.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace kestrova::testing
{
// A DAW's play head: the position, whether the transport plays, and its tempo, so that a stopped
// transport reads as stopped. Atomics, as a test may move it while another thread processes.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position.load());
        info.setIsPlaying (playing.load());
        info.setBpm (120.0);
        return info;
    }
    std::atomic<int64_t> position { 0 };
    std::atomic<bool> playing { true };
};

// Sets a parameter to a plain value as a host or editor would.
inline void setPlain (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* p = tree.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline float plain (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* p = tree.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}
} // namespace kestrova::testing
