// Publishing through a private bus, read back by a second connection as a receiver would, and the
// lookahead follow against receivers in the instance table.
#include "bus/BusRing.h"
#include "bus/InstanceTable.h"
#include "bus/SharedAudioBusConnection.h"
#include "common/send/SendGate.h"
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

using kestrova::send_edition::KestrovaSendAudioProcessor;
namespace bus = kestrova::bus;

namespace
{
// Play head that reports only a time in samples, taken from position. Every other field of
// PositionInfo is left unset.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        return info;
    }
    int64_t position = 0;
};

// The private shared-memory name is chosen before the reader connection and the processor are
// constructed. The fake clock member exists before the constructor body runs.
class SendEditionBus : public ::testing::Test
{
protected:
    SendEditionBus()
    {
        kestrova::test::usePrivateSharedMemory ("bus");
        reader = std::make_unique<bus::SharedAudioBusConnection>();
        processor = std::make_unique<KestrovaSendAudioProcessor>();
    }

    // Converts a plain value to the parameter's 0..1 range and notifies the host. The id must
    // exist, because the pointer is used unchecked.
    void set (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Number of entries the slot has received, read atomically from its shared header.
    uint64_t writes (int slot) const
    {
        return bus::sharedField (reader->slot (slot)->header.writeCount).load();
    }

    // The newest entry has index writes - 1. Both expectations fail if the slot was never written
    // or if the entry cannot be read complete.
    bus::RingEntryValues lastEntry (int slot) const
    {
        bus::RingEntryValues values;
        const auto n = writes (slot);
        EXPECT_GT (n, 0u);
        EXPECT_TRUE (bus::readCompleteEntry (*reader->slot (slot), n - 1, values));
        return values;
    }

    // Runs one block through the processor with an empty MIDI buffer.
    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    kestrova::test::FakeMillisecondCounter clock;
    std::unique_ptr<bus::SharedAudioBusConnection> reader;
    std::unique_ptr<KestrovaSendAudioProcessor> processor;
};

// Each channel is silent except sample 7, which holds the negated level. The published peak must
// therefore be a magnitude equal to the level. levels needs at least as many entries as channels.
juce::AudioBuffer<float> constantBlock (int channels, const std::vector<float>& levels)
{
    return kestrova::test::makeBuffer (channels, 64, [&] (int ch, int i) { return i == 7 ? -levels[size_t (ch)] : 0.0f; });
}
} // namespace

// The gate opens only when the peak is strictly above the threshold and the send is not bypassed.
// At -20 dB the threshold is 0.1, so a peak of 0.1 stays closed; likewise 0 dB with a peak of 1.0.
TEST (SendGate, Decision)
{
    using namespace kestrova::common;
    struct Case { float gateDb, maxPeak; bool bypass, open; };
    const Case cases[] = {
        { -60.0f, 0.0f, false, false },        // silence never opens
        { -60.0f, 1.0e-7f, false, true },      // the bottom opens on anything
        { -20.0f, 0.1f, false, false },        // exactly the threshold stays closed
        { -20.0f, 0.1001f, false, true },
        { -20.0f, 0.5f, true, false },         // send bypass publishes zeros
        { 0.0f, 1.0f, false, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isGateOpen (c.maxPeak, gateThreshold (c.gateDb), c.bypass), c.open) << c.gateDb << " " << c.maxPeak;
}

// The buffer alternates 0.25 and -0.125 with one planted value. A NaN is skipped, leaving 0.25,
// while -infinity gives +infinity. Length 0 must give 0 whatever the case says.
TEST (SendGate, PeakIsTheLargestMagnitudeWhereverItLies)
{
    using kestrova::common::largestMagnitude;
    struct Case { int length, at; float value, expected; };
    const Case cases[] = {
        { 0, -1, 0.0f, 0.0f },
        { 5, 4, -0.75f, 0.75f },          // shorter than one vector
        { 64, 0, -0.5f, 0.5f },
        { 64, 63, 0.9f, 0.9f },
        { 67, 66, -0.8f, 0.8f },          // in the tail after the vectors
        { 67, 13, std::numeric_limits<float>::quiet_NaN(), 0.25f }, // passed over
        { 67, 66, std::numeric_limits<float>::quiet_NaN(), 0.25f },
        { 40, 20, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
    {
        std::vector<float> x (static_cast<size_t> (c.length));
        for (int i = 0; i < c.length; ++i)
            x[size_t (i)] = (i % 2 == 0 ? 0.25f : -0.125f);
        // at = -1 marks the empty case, where nothing is planted.
        if (c.at >= 0)
            x[size_t (c.at)] = c.value;
        EXPECT_EQ (largestMagnitude (x.data(), c.length), c.length == 0 ? 0.0f : c.expected) << c.length << " " << c.at;
    }
}

// For each of the four buses, a block must add exactly one entry to each slot 4b..4b+3. Only the
// first two channels are published: mono leaves peak[1] at 0, and a third channel's 0.9 is not
// seen.
TEST_F (SendEditionBus, PublishesGatedPeaksIntoTheFourSlotsOfItsBus)
{
    ASSERT_TRUE (reader->isAttached());
    kestrova::test::prepare (*processor, 48000.0, 64);
    // After prepare, the header of slot 5 already carries the prepared rate.
    EXPECT_EQ (reader->slot (5)->header.sampleRate, 48000.0);

    struct Case { const char* name; float gateDb; bool bypass; int channels; std::vector<float> levels; float peak0, peak1; };
    const Case cases[] = {
        { "open stereo", -60.0f, false, 2, { 0.5f, 0.25f }, 0.5f, 0.25f },
        { "silence", -60.0f, false, 2, { 0.0f, 0.0f }, 0.0f, 0.0f },
        { "at threshold", -20.0f, false, 2, { 0.1f, 0.05f }, 0.0f, 0.0f },
        { "above threshold", -20.0f, false, 2, { 0.05f, 0.2f }, 0.05f, 0.2f },
        { "send bypass", -60.0f, true, 2, { 0.9f, 0.9f }, 0.0f, 0.0f },
        { "mono", -60.0f, false, 1, { 0.3f }, 0.3f, 0.0f },
        { "three channels", -60.0f, false, 3, { 0.1f, 0.2f, 0.9f }, 0.1f, 0.2f },
    };
    for (int b = 0; b < 4; ++b)
    {
        set ("bus", float (b));
        for (const auto& c : cases)
        {
            set ("gate", c.gateDb);
            set ("sendBypass", c.bypass ? 1.0f : 0.0f);
            const auto before = writes (4 * b);
            auto buffer = constantBlock (c.channels, c.levels);
            run (buffer);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ (writes (k) - (k / 4 == b ? before : writes (k)), k / 4 == b ? 1u : 0u) << c.name << " slot " << k;
            for (int k = 4 * b; k < 4 * b + 4; ++k)
            {
                const auto entry = lastEntry (k);
                EXPECT_EQ (entry.peak[0], c.peak0) << c.name << " slot " << k;
                EXPECT_EQ (entry.peak[1], c.peak1) << c.name << " slot " << k;
                EXPECT_EQ (entry.numSamples, 64);
                EXPECT_EQ (entry.hostPosition, bus::kUnknownPosition); // no play head
            }
        }
    }
}

// The entry carries the play head's 123456, and a bypassed block adds no entry. The play head is
// detached before this local object goes out of scope, since the processor outlives it in the
// fixture.
TEST_F (SendEditionBus, EntriesCarryTheHostPositionAndBypassWritesNothing)
{
    FixedPlayHead playHead;
    playHead.position = 123456;
    processor->setPlayHead (&playHead);
    kestrova::test::prepare (*processor, 44100.0, 64);
    auto buffer = constantBlock (2, { 0.5f, 0.5f });
    run (buffer);
    EXPECT_EQ (lastEntry (0).hostPosition, 123456);

    const auto before = writes (0);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_EQ (writes (0), before);
    processor->setPlayHead (nullptr);
}

// Makeup of 6 dB is 10^(6/20) ≈ 1.99526. With pre on, 0.01 is published as about 0.019953; with it
// off, the raw 0.01 is published. Each pass prepares again after switching.
TEST_F (SendEditionBus, PrePublishesTheProcessedVoicePostTheRawVoice)
{
    set ("compEnabled", 1.0f);
    set ("compMakeup", 6.0f); // far below the threshold: a plain ×1.995
    for (bool pre : { false, true })
    {
        set ("preProcess", pre ? 1.0f : 0.0f);
        kestrova::test::prepare (*processor, 48000.0, 64);
        auto buffer = constantBlock (2, { 0.01f, 0.01f });
        run (buffer);
        EXPECT_NEAR (lastEntry (0).peak[0], pre ? 0.01f * 1.99526f : 0.01f, 1e-6f) << pre;
    }
}

// The meter shows the larger channel peak, 0.5, after a processed block, and 0 after a bypassed
// one.
TEST_F (SendEditionBus, OutputMeterHoldsTheDelayedPeak)
{
    kestrova::test::prepare (*processor, 48000.0, 64);
    auto buffer = constantBlock (2, { 0.5f, 0.25f });
    run (buffer);
    EXPECT_EQ (processor->getOutputLevel(), 0.5f);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_EQ (processor->getOutputLevel(), 0.0f);
}

// Each receiver registers a lookahead in the instance table. 480 samples at 48 kHz is 10 ms,
// matching each 10 ms clock step. While blocks arrive, the timer runs every 250 ms but leaves the
// start value alone. After 250 ms without blocks, it follows the largest receiver (500), keeps the
// start value after 1 s alone, and drops to 0 after 2 s alone. Latency is ms × 48.
TEST_F (SendEditionBus, FollowsTheLargestLookaheadOfTheReceiversItPlayedWith)
{
    struct Case { const char* name; int playedMs; std::vector<int> receivers; int startMs, expectedMs; };
    const Case cases[] = {
        { "with receivers", 3000, { 200, 500 }, 0, 500 },
        { "1 s alone keeps", 1000, {}, 300, 300 },
        { "2 s alone drops", 2000, {}, 300, 0 },
    };
    for (const auto& c : cases)
    {
        // A fresh processor per case, so one case's followed lookahead cannot carry into the next.
        processor = std::make_unique<KestrovaSendAudioProcessor>();
        processor->setLookaheadMs (c.startMs);
        kestrova::test::prepare (*processor, 48000.0, 480);
        std::vector<std::unique_ptr<bus::InstanceTableClient>> receivers;
        for (int ms : c.receivers)
        {
            receivers.push_back (std::make_unique<bus::InstanceTableClient>());
            receivers.back()->configure (reader->instanceTable(), bus::kReceiverInstance, ms);
        }
        juce::AudioBuffer<float> buffer (2, 480);
        auto& timer = static_cast<juce::Timer&> (*processor);
        for (int t = 0; t < c.playedMs; t += 10)
        {
            buffer.clear();
            run (buffer);
            for (auto& r : receivers)
                r->notifyProcessed();
            if (t % 250 == 0)
            {
                timer.timerCallback(); // claims the entry; never follows while playing
                for (auto& r : receivers)
                    r->maintain();
            }
            kestrova::test::FakeMillisecondCounter::advance (10);
        }
        EXPECT_EQ (processor->getCurrentLookaheadMs(), c.startMs) << c.name;
        kestrova::test::FakeMillisecondCounter::advance (250);
        timer.timerCallback();
        EXPECT_EQ (processor->getCurrentLookaheadMs(), c.expectedMs) << c.name;
        EXPECT_EQ (processor->getLatencySamples(), c.expectedMs * 48) << c.name;
        // The processor is destroyed here, inside the iteration, while the fixture's reader still
        // exists.
        processor.reset();
    }
}
