// The first-generation send: the shared core with two parameters and no voice processing.
#include "bus/BusRing.h"
#include "bus/SharedAudioBusConnection.h"
#include "send/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SavedState.h"

#include <gtest/gtest.h>

using kestrova::send::KestrovaSendAudioProcessor;
namespace bus = kestrova::bus;

namespace
{
// Each test uses a private shared-memory area named for this suite, and a FakeMillisecondCounter
// that lives as long as the fixture.
class FirstGenerationSend : public ::testing::Test
{
protected:
    FirstGenerationSend() { kestrova::test::usePrivateSharedMemory ("send1"); }

    // Takes a plain value; convertTo0to1 normalises it, so 3.0 for bus selects index 3 and -20 for
    // gate means -20 dB.
    void set (KestrovaSendAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    kestrova::test::FakeMillisecondCounter clock;
};
} // namespace

TEST_F (FirstGenerationSend, TwoParametersAndIdentity)
{
    KestrovaSendAudioProcessor p;
    const auto& params = p.getParameters();
    // Exactly two parameters, bus first and gate second.
    ASSERT_EQ (params.size(), 2);

    auto* busParam = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (busParam, nullptr);
    EXPECT_EQ (busParam->getParameterID(), "bus");
    // With 100 characters allowed, the bus name is "Send " with a trailing space.
    EXPECT_EQ (busParam->getName (100), "Send ");
    EXPECT_EQ (busParam->choices, juce::StringArray ({ "Send 1", "Send 2", "Send 3", "Send 4" }));
    EXPECT_EQ (busParam->getVersionHint(), 1);

    auto* gate = dynamic_cast<juce::AudioParameterFloat*> (params[1]);
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->getParameterID(), "gate");
    EXPECT_EQ (gate->getName (100), "Gate");
    EXPECT_EQ (gate->get(), -60.0f);
    // The gate's range has a skew of 1.2 and whole-decibel steps.
    EXPECT_EQ (gate->range.skew, 1.2f);
    EXPECT_EQ (gate->range.interval, 1.0f);

    EXPECT_EQ (p.getName(), "SEND-Kestrova");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST_F (FirstGenerationSend, NewSendsTakeTheNextBusAndAUserChoiceMovesTheCounterOn)
{
    std::vector<int> taken;
    std::vector<std::unique_ptr<KestrovaSendAudioProcessor>> sends;
    for (int i = 0; i < 5; ++i)
    {
        sends.push_back (std::make_unique<KestrovaSendAudioProcessor>());
        taken.push_back (dynamic_cast<juce::AudioParameterChoice*> (sends.back()->parameters.getParameter ("bus"))->getIndex());
    }
    // Four buses are handed out in turn; the fifth send wraps back to index 0.
    EXPECT_EQ (taken, (std::vector<int> { 0, 1, 2, 3, 0 }));

    // Choosing index 1 by hand moves the counter on: the next send takes 2, not the 1 that would
    // follow the wrap.
    set (*sends[0], "bus", 1.0f); // "Send 2" by hand
    KestrovaSendAudioProcessor next;
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (next.parameters.getParameter ("bus"))->getIndex(), 2);
}

TEST_F (FirstGenerationSend, PublishesGatedPeaksOfBusThree)
{
    // The reader is attached before the send so it sees the bus slots from the first block.
    bus::SharedAudioBusConnection reader;
    KestrovaSendAudioProcessor p;
    // Bus index 3 writes slots 12 to 15; slots 0 to 11 must stay unwritten.
    set (p, "bus", 3.0f);
    set (p, "gate", -20.0f);
    kestrova::test::prepare (p, 48000.0, 32);

    struct Case { float level; float published; };
    // Each block holds one non-zero sample at index 3. -20 dB is 0.1 in amplitude, so 0.1 is
    // published as 0, 0.4 passes unchanged, and silence gives 0.
    for (const auto c : { Case { 0.1f, 0.0f }, Case { 0.4f, 0.4f }, Case { 0.0f, 0.0f } })
    {
        auto buffer = kestrova::test::makeBuffer (2, 32, [&] (int, int i) { return i == 3 ? c.level : 0.0f; });
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int k = 12; k < 16; ++k)
        {
            // writeCount is the number of entries written, so n - 1 is the newest; it is compared
            // only if it reads back complete.
            const auto n = bus::sharedField (reader.slot (k)->header.writeCount).load();
            bus::RingEntryValues entry;
            ASSERT_TRUE (bus::readCompleteEntry (*reader.slot (k), n - 1, entry));
            EXPECT_EQ (entry.peak[0], c.published) << c.level << " slot " << k;
            EXPECT_EQ (entry.peak[1], c.published) << c.level << " slot " << k;
        }
    }
    // No slot outside bus 3's range was written by any of the three blocks.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (bus::sharedField (reader.slot (k)->header.writeCount).load(), 0u) << k;
}

TEST_F (FirstGenerationSend, StateCarriesBothParametersAndTheLookahead)
{
    juce::MemoryBlock saved;
    {
        KestrovaSendAudioProcessor source;
        set (source, "bus", 2.0f);
        set (source, "gate", -33.0f);
        source.setLookaheadMs (500);
        source.getStateInformation (saved);
        auto xml = kestrova::test::stateXml (source);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("lookaheadMs"), "500");
        ASSERT_EQ (kestrova::test::savedParameterIds (source), (std::vector<juce::String> { "bus", "gate" }));
        // The first saved child is bus, and its value is the index 2 itself.
        EXPECT_EQ (xml->getChildElement (0)->getDoubleAttribute ("value"), 2.0); // the index, not normalised
    }
    KestrovaSendAudioProcessor restored;
    restored.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    kestrova::test::dispatchPendingMessages(); // the latency comes from the message thread's queue
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (restored.parameters.getParameter ("bus"))->getIndex(), 2);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (restored.parameters.getParameter ("gate"))->get(), -33.0f);
    EXPECT_EQ (restored.getCurrentLookaheadMs(), 500);
    // 24000 samples is 500 ms at 48000 Hz.
    EXPECT_EQ (restored.getLatencySamples(), 24000);

    const char garbage[] = "not a state";
    // Unparseable data leaves both the lookahead and the gate as they were.
    restored.setStateInformation (garbage, sizeof (garbage));
    EXPECT_EQ (restored.getCurrentLookaheadMs(), 500);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (restored.parameters.getParameter ("gate"))->get(), -33.0f);
}

TEST_F (FirstGenerationSend, BypassedRoadDelaysAndZeroesTheMeter)
{
    KestrovaSendAudioProcessor p;
    // 1 ms of lookahead is 48 samples at 48000 Hz.
    p.setLookaheadMs (1);
    kestrova::test::prepare (p, 48000.0, 64);
    auto buffer = kestrova::test::makeBuffer (2, 64, [] (int, int i) { return i < 16 ? 0.5f : 0.0f; });
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);
    // The 0.5 burst in samples 0 to 15 is delayed by 48 samples, so the first output is 0 and
    // sample 48 carries the burst; the bypassed path publishes a level of 0.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 48), 0.5f);
    EXPECT_EQ (p.getOutputLevel(), 0.0f);
}
