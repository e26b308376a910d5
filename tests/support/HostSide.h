#pragma once

// What a host does to a processor, for the tests and benchmarks that drive one directly: a play
// head that reports a settable position while playing, parameters set and read in their plain
// units, and the process stamps of an audio thread that keeps delivering blocks.

#include "bus/ProcessStamp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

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

// Stamps a processor's last-process time every few milliseconds for as long as it lives, as a
// host's audio thread does with every block. A single stamp counts as processing for 250 ms only,
// and a busy machine may let more than that pass before the message thread looks.
class KeepsProcessing
{
public:
    explicit KeepsProcessing (std::atomic<uint32_t>& lastProcessTimeMs) : stamp (lastProcessTimeMs)
    {
        stampNow(); // fresh already when the constructor returns
        thread = std::thread ([this]
        {
            while (running.load (std::memory_order_acquire))
            {
                stampNow();
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });
    }

    ~KeepsProcessing()
    {
        running.store (false, std::memory_order_release);
        thread.join();
    }

    KeepsProcessing (const KeepsProcessing&) = delete;
    KeepsProcessing& operator= (const KeepsProcessing&) = delete;

private:
    void stampNow() { stamp.store (bus::processStampFrom (juce::Time::getMillisecondCounter()), std::memory_order_relaxed); }

    std::atomic<uint32_t>& stamp;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace kestrova::testing
