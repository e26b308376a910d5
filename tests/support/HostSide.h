#pragma once

// What a host does to a processor, for the tests and benchmarks that drive one directly: a play
// head that reports a settable position while playing, parameters set and read in their plain
// units, and the process stamps of an audio thread that keeps delivering blocks.

#include "bus/ProcessStamp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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

// Runs a step at once, then again every few milliseconds on a thread of its own for as long as it
// lives, as a host's audio thread calls process with every block.
class RepeatedOnAThread
{
public:
    explicit RepeatedOnAThread (std::function<void()> stepToRepeat) : step (std::move (stepToRepeat))
    {
        step(); // done already when the constructor returns
        thread = std::thread ([this]
        {
            while (running.load (std::memory_order_acquire))
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                step();
            }
        });
    }

    ~RepeatedOnAThread()
    {
        running.store (false, std::memory_order_release);
        thread.join();
    }

    RepeatedOnAThread (const RepeatedOnAThread&) = delete;
    RepeatedOnAThread& operator= (const RepeatedOnAThread&) = delete;

private:
    std::function<void()> step;
    std::atomic<bool> running { true };
    std::thread thread;
};

// Stamps a processor's last-process time every few milliseconds for as long as it lives, as a
// host's audio thread does with every block. A single stamp counts as processing for 250 ms only,
// and a busy machine may let more than that pass before the message thread looks.
class KeepsProcessing
{
public:
    explicit KeepsProcessing (std::atomic<uint32_t>& lastProcessTimeMs)
        : stamping ([&lastProcessTimeMs]
                    { lastProcessTimeMs.store (bus::processStampFrom (juce::Time::getMillisecondCounter()), std::memory_order_relaxed); })
    {
    }

private:
    RepeatedOnAThread stamping;
};
} // namespace kestrova::testing
