#pragma once

#include "bus/BusRing.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/NamedSharedMemory.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrova::testing
{
// The test process is the message thread, with its own private bus and counters.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        platform::setSharedMemoryNamePrefix ("rxt" + std::to_string (::getpid()));
        init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { init.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

// A play head that reports a settable position in samples.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        info.setIsPlaying (true);
        return info;
    }
    int64_t position = 0;
};

// Publishes peaks the way a send with bus index 0 does.
struct TestSendWriter
{
    bus::SharedAudioBusConnection connection;

    void publish (int64_t position, int numSamples, float peak0, float peak1)
    {
        const float peaks[2] { peak0, peak1 };
        bus::publishPeaks (connection, 0, position, numSamples, peaks);
    }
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
