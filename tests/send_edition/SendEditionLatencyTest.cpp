/*
 * Checks how the send turns its lookahead into reported latency and into a real delay of the
 * audio. Values are clamped to 0..1000 ms, with 48 kHz assumed before a rate is known. The delay
 * follows each report without a new prepare, except for a state loaded while blocks arrive, which
 * waits for the next prepare. Audio is delayed even when bypassed, and for both send generations
 * the delay is capped at 240 prepared blocks. Each fixture picks its own private shared memory and
 * drives a fake millisecond clock.
 */
#include "bus/InstanceTable.h"
#include "bus/SharedAudioBusConnection.h"
#include "send/KestrovaSendAudioProcessor.h"
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

using kestrova::send_edition::KestrovaSendAudioProcessor;

class SendEditionLatency : public ::testing::Test
{
protected:
    // Private shared memory named "latency", chosen before any processor in the test is built.
    SendEditionLatency() { kestrova::test::usePrivateSharedMemory ("latency"); }
    kestrova::test::FakeMillisecondCounter clock;
};

// With no rate known, 1000 ms reports 48000 samples. At 44.1 kHz the same clamp gives 44100. -5
// clamps to 0, and 250 ms at 48 kHz is 12000. The saved state must hold the clamped value.
TEST_F (SendEditionLatency, SetLookaheadClampsAndReportsAtOnce)
{
    struct Case { double preparedRate; int ms; int expectedMs; int expectedLatency; };
    const Case cases[] = {
        { 0.0, 1200, 1000, 48000 },     // rate not known yet: 48 kHz
        { 44100.0, 1200, 1000, 44100 },
        { 44100.0, -5, 0, 0 },
        { 48000.0, 250, 250, 12000 },
    };
    for (const auto& c : cases)
    {
        KestrovaSendAudioProcessor p;
        // Only the rate is set here, without a prepare, which is enough for the latency to use it.
        if (c.preparedRate > 0.0)
            p.setRateAndBufferSizeDetails (c.preparedRate, 512);
        p.setLookaheadMs (c.ms);
        EXPECT_EQ (p.getCurrentLookaheadMs(), c.expectedMs);
        EXPECT_EQ (p.getLatencySamples(), c.expectedLatency);
        auto xml = kestrova::test::stateXml (p);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("lookaheadMs", -1), c.expectedMs);
    }
}

TEST_F (SendEditionLatency, DelayFollowsEveryLatencyReportWithoutAnotherPrepare)
{
    KestrovaSendAudioProcessor p;
    kestrova::test::prepare (p, 48000.0, 512);
    juce::MidiBuffer midi;
    const auto play = [&] {
        auto buffer = kestrova::test::makeBuffer (2, 512, [] (int, int) { return 0.0f; });
        p.processBlock (buffer, midi);
    };
    const auto expectDelay = [&] (int samples, const char* when) {
        EXPECT_EQ (p.getLatencySamples(), samples) << when;
        EXPECT_EQ (p.getDelaySamples(), samples) << when;
    };

    // The follow (or a state loaded while stopped) reports at once; the next block is delayed
    // by it, also by the largest lookahead, without the host preparing again.
    for (const int ms : { 100, 1000, 0 })
    {
        // Each set comes after a second of fake time with no blocks, the stopped situation the
        // message names.
        clock.advance (1000);
        p.setLookaheadMs (ms);
        play();
        expectDelay (ms * 48, "set while stopped");
    }

    // A state loaded while blocks arrive changes neither until the next prepare.
    clock.advance (10);
    juce::MemoryBlock state;
    juce::XmlElement withLookahead ("Parameters");
    withLookahead.setAttribute ("lookaheadMs", 250);
    juce::AudioProcessor::copyXmlToBinary (withLookahead, state);
    // The state asks for 250 ms. Latency and delay stay 0 until the prepare, after which they
    // become 250 × 48 = 12000.
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    play();
    expectDelay (0, "loaded while playing");
    kestrova::test::prepare (p, 48000.0, 512);
    play();
    expectDelay (12000, "prepared again");
}

TEST_F (SendEditionLatency, AudioLeavesDelayedByTheLookaheadAlsoWhenBypassed)
{
    KestrovaSendAudioProcessor p;
    // A 1 ms lookahead set before the first prepare.
    p.setLookaheadMs (1); // 48 samples at 48 kHz
    kestrova::test::prepare (p, 48000.0, 64);
    juce::MidiBuffer midi;
    for (bool bypassed : { false, true })
    {
        // Preparing again before each pass means the bypassed pass also starts from an empty delay
        // line and expects 48 leading zeros.
        kestrova::test::prepare (p, 48000.0, 64);
        auto buffer = kestrova::test::makeBuffer (2, 64, [] (int ch, int i) { return float (i + 1) + ch * 1000.0f; });
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f);
        // Output sample i holds input sample i - 48, whose value is (i - 48) + 1 + 1000. At i = 48
        // that is 1001.
        for (int i = 48; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (1, i), float (i - 47) + 1000.0f) << bypassed;
    }
}

namespace
{
// One fixture instantiated for both send generations, each with private shared memory named "cap".
template <typename Processor>
class SendLookaheadCap : public ::testing::Test
{
protected:
    SendLookaheadCap() { kestrova::test::usePrivateSharedMemory ("cap"); }
    kestrova::test::FakeMillisecondCounter clock;
};

using SendGenerations = ::testing::Types<KestrovaSendAudioProcessor, kestrova::send::KestrovaSendAudioProcessor>;

// Gives each typed instantiation a readable name instead of its index.
struct GenerationNames
{
    template <typename T>
    static std::string GetName (int)
    {
        return std::is_same_v<T, KestrovaSendAudioProcessor> ? "Edition" : "FirstGeneration";
    }
};
} // namespace

TYPED_TEST_SUITE (SendLookaheadCap, SendGenerations, GenerationNames);

// Receivers delay by at most 240 of their prepared blocks, since a bus slot holds 256 blocks of a
// send's levels; a send keeps to the same cap with its own prepared blocks, so that in one host
// its latency equals its receivers'. The lookahead it follows stays whole in its state and comes
// back in full with larger blocks.
TYPED_TEST (SendLookaheadCap, DelayIsCappedAtTwoHundredFortyPreparedBlocksHoweverTheLookaheadArrives)
{
    // The three routes by which a 1000 ms lookahead reaches a processor.
    enum class Arrival { followedAfterPrepare, loadedAfterPrepare, loadedBeforePrepare };
    const struct { Arrival arrival; const char* name; } arrivals[] = {
        { Arrival::followedAfterPrepare, "followed a receiver after the prepare" },
        { Arrival::loadedAfterPrepare, "state loaded after the prepare" },
        { Arrival::loadedBeforePrepare, "state loaded before the prepare" },
    };
    // The cap is 240 prepared blocks: 64 × 240 = 15360 and 128 × 240 = 30720. 512 × 240 = 122880
    // exceeds 1000 ms (48000), so the lookahead itself applies there.
    const struct { int block; int latency; } blocks[] = { { 64, 15360 }, { 128, 30720 }, { 512, 48000 } };

    // State saved from a processor given 1000 ms before it was ever prepared.
    juce::MemoryBlock saved;
    {
        TypeParam p;
        p.setLookaheadMs (1000);
        p.getStateInformation (saved);
    }

    for (const auto& a : arrivals)
        for (const auto& b : blocks)
        {
            SCOPED_TRACE (std::string (a.name) + ", blocks of " + std::to_string (b.block));
            TypeParam p;
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, b.block);
            const auto play = [&] {
                buffer.clear();
                p.processBlock (buffer, midi);
            };
            const auto load = [&] {
                p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                kestrova::test::dispatchPendingMessages(); // the load's latency comes from the queue
            };

            if (a.arrival == Arrival::loadedBeforePrepare)
                load();
            kestrova::test::prepare (p, 48000.0, b.block);
            if (a.arrival == Arrival::loadedAfterPrepare)
                load();
            if (a.arrival == Arrival::followedAfterPrepare)
            {
                // A receiver at 1000 ms plays beside the send for a second; once both stop, the
                // send's timer takes its lookahead.
                kestrova::bus::SharedAudioBusConnection reader;
                kestrova::bus::InstanceTableClient receiver;
                receiver.configure (reader.instanceTable(), kestrova::bus::kReceiverInstance, 1000);
                auto& timer = static_cast<juce::Timer&> (p);
                // The clock moves 10 ms per block whatever the block length. After a second of
                // playing, a further 250 ms with no blocks lets the timer follow.
                for (int t = 0; t < 1000; t += 10)
                {
                    play();
                    receiver.notifyProcessed();
                    if (t % 250 == 0)
                    {
                        timer.timerCallback();
                        receiver.maintain();
                    }
                    kestrova::test::FakeMillisecondCounter::advance (10);
                }
                kestrova::test::FakeMillisecondCounter::advance (250);
                timer.timerCallback();
            }

            // One more block, so the delay line is exercised at the reported latency.
            play();
            EXPECT_EQ (p.getCurrentLookaheadMs(), 1000);
            EXPECT_EQ (p.getLatencySamples(), b.latency);
            EXPECT_EQ (p.getDelaySamples(), b.latency);
            auto xml = kestrova::test::stateXml (p);
            ASSERT_NE (xml, nullptr);
            // The state keeps the full 1000 ms even where the delay is capped below it.
            EXPECT_EQ (xml->getIntAttribute ("lookaheadMs", -1), 1000);
        }
}
