#pragma once

#include "bus/BusRing.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/NamedSharedMemory.h"
#include "tests/support/HostSide.h"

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

// Feeds a ramp 1, 2, 3, ... (channel 1 its negative) through the road a host takes while it
// bypasses the plug-in (processBlockBypassed) and checks that it leaves delayed by exactly the
// reported latency, which the host keeps compensating for: the first latency samples are what
// the delay line held before (earlier, on both channels), then the ramp follows unchanged.
inline void expectBypassedRoadDelaysByTheLatency (juce::AudioProcessor& p, int blockSize, float earlier)
{
    const auto latency = p.getLatencySamples();
    ASSERT_GT (latency, 0);
    const auto total = (latency / blockSize + 3) * blockSize;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, static_cast<float> (start + i + 1));
            buffer.setSample (1, i, -static_cast<float> (start + i + 1));
        }
        p.processBlockBypassed (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = start + i;
            const auto ramp = static_cast<float> (n - latency + 1);
            ASSERT_EQ (buffer.getSample (0, i), n < latency ? earlier : ramp) << "sample " << n << ", latency " << latency;
            ASSERT_EQ (buffer.getSample (1, i), n < latency ? earlier : -ramp) << "sample " << n << ", latency " << latency;
        }
    }
}
} // namespace kestrova::testing
