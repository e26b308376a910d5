#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"
#include "tests/support/HostSide.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SavedState.h"

#include <gtest/gtest.h>

using kestrova::send_edition::KestrovaSendAudioProcessor;

namespace
{
class SendEditionState : public ::testing::Test
{
protected:
    SendEditionState() { kestrova::test::usePrivateSharedMemory ("state"); }

    static juce::MemoryBlock blockFor (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        if (auto xml = juce::parseXML (xmlText))
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    // As a host loads a state: the call, then its message thread's queue, from which the
    // latency that the state brings is reported.
    static void load (juce::AudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        kestrova::test::dispatchPendingMessages();
    }

    // Makes the processor look as if a block arrived just now.
    void processOneBlock (KestrovaSendAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    kestrova::test::FakeMillisecondCounter clock;
};

float valueOf (KestrovaSendAudioProcessor& p, const char* id)
{
    auto* param = p.parameters.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}
} // namespace

TEST_F (SendEditionState, NewInstanceSavesLookaheadZeroAndSeventeenParams)
{
    KestrovaSendAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    uint32_t length = 0;
    std::memcpy (&length, static_cast<const char*> (block.getData()) + 4, 4);
    EXPECT_EQ (block.getSize(), 8u + length + 1u);
    EXPECT_EQ (static_cast<const char*> (block.getData())[8 + length], 0);

    auto xml = kestrova::test::stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("lookaheadMs"), "0");
    ASSERT_EQ (xml->getNumChildElements(), 17);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "bus");
    EXPECT_EQ (xml->getChildElement (16)->getStringAttribute ("id"), "highShelfGain");

    // Saving writes the lookahead into the copy it serialises, never into the live tree.
    EXPECT_FALSE (p.parameters.state.hasProperty ("lookaheadMs"));
}

TEST_F (SendEditionState, SavedStateListsTheParametersInLayoutOrder)
{
    KestrovaSendAudioProcessor p;
    const std::vector<juce::String> layoutOrder {
        "bus",          "gate",         "compEnabled", "eqEnabled",    "compressorFirst", "preProcess",
        "sendBypass",   "compThreshold", "compMakeup", "compLimit",    "lowShelfFreq",    "lowShelfGain",
        "peakFreq",     "peakGain",     "peakQ",       "highShelfFreq", "highShelfGain",
    };
    EXPECT_EQ (kestrova::test::savedParameterIds (p), layoutOrder);
}

TEST_F (SendEditionState, RoundTripRestoresParametersAndLookahead)
{
    juce::MemoryBlock saved;
    {
        KestrovaSendAudioProcessor source;
        source.setLookaheadMs (250);
        source.parameters.getParameter ("gate")->setValueNotifyingHost (
            source.parameters.getParameter ("gate")->convertTo0to1 (-24.0f));
        source.parameters.getParameter ("peakQ")->setValueNotifyingHost (
            source.parameters.getParameter ("peakQ")->convertTo0to1 (2.5f));
        source.parameters.getParameter ("compEnabled")->setValueNotifyingHost (1.0f);
        source.getStateInformation (saved);
    }
    KestrovaSendAudioProcessor restored;
    load (restored, saved);
    EXPECT_EQ (valueOf (restored, "gate"), -24.0f);
    EXPECT_FLOAT_EQ (valueOf (restored, "peakQ"), 2.5f);
    EXPECT_EQ (valueOf (restored, "compEnabled"), 1.0f);
    EXPECT_EQ (restored.getCurrentLookaheadMs(), 250);
    // Loaded while no blocks arrive: reported once the call has returned, at 48 kHz while the
    // rate is unknown.
    EXPECT_EQ (restored.getLatencySamples(), 12000);

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST_F (SendEditionState, StoredLookaheadIsClampedOrZero)
{
    struct Case { const char* attribute; int expectedMs; };
    const Case cases[] = { { "lookaheadMs=\"5000\"", 1000 }, { "lookaheadMs=\"-20\"", 0 },
                           { "", 0 }, { "lookaheadMs=\"soon\"", 0 }, { "lookaheadMs=\"100\"", 100 } };
    for (const auto& c : cases)
    {
        KestrovaSendAudioProcessor p;
        kestrova::test::prepare (p, 44100.0, 512);
        load (p, blockFor (juce::String ("<Parameters ") + c.attribute + "/>"));
        EXPECT_EQ (p.getCurrentLookaheadMs(), c.expectedMs) << c.attribute;
        EXPECT_EQ (p.getLatencySamples(), std::llrint (c.expectedMs * 44.1)) << c.attribute;
    }
}

TEST_F (SendEditionState, GarbageLeavesParametersAndReappliesCurrentLookahead)
{
    juce::MemoryBlock tooShort ("VC2!", 4);
    juce::MemoryBlock wrongMagic = blockFor ("<Parameters lookaheadMs=\"500\"/>");
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength = blockFor ("<Parameters lookaheadMs=\"500\"/>");
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    juce::MemoryBlock negativeLength = blockFor ("<Parameters lookaheadMs=\"500\"/>");
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    juce::MemoryBlock notXml ("VC2!\x05\x00\x00\x00<<<<<\x00", 14);

    const juce::MemoryBlock cases[] = {
        {}, tooShort, wrongMagic, zeroLength, negativeLength, notXml,
        blockFor ("<Other lookaheadMs=\"500\"><PARAM id=\"gate\" value=\"-10\"/></Other>"),
    };
    int index = 0;
    for (const auto& block : cases)
    {
        KestrovaSendAudioProcessor p;
        p.setLookaheadMs (200);
        p.parameters.getParameter ("gate")->setValueNotifyingHost (
            p.parameters.getParameter ("gate")->convertTo0to1 (-30.0f));
        load (p, block);
        EXPECT_EQ (valueOf (p, "gate"), -30.0f) << index;
        EXPECT_EQ (p.getCurrentLookaheadMs(), 200) << index;
        EXPECT_EQ (p.getLatencySamples(), 9600) << index;
        ++index;
    }
}

TEST_F (SendEditionState, RootTagComparedWithoutCase)
{
    KestrovaSendAudioProcessor p;
    load (p, blockFor ("<PARAMETERS lookaheadMs=\"50\"><PARAM id=\"gate\" value=\"-12\"/></PARAMETERS>"));
    EXPECT_EQ (valueOf (p, "gate"), -12.0f);
    EXPECT_EQ (p.getCurrentLookaheadMs(), 50);
}

TEST_F (SendEditionState, LoadedWhileBlocksArriveKeepsTheLatencyUntilPrepare)
{
    KestrovaSendAudioProcessor p;
    kestrova::test::prepare (p, 48000.0, 512);
    processOneBlock (p);
    clock.now += 100; // still playing

    load (p, blockFor ("<Parameters lookaheadMs=\"250\"/>"));
    EXPECT_EQ (p.getCurrentLookaheadMs(), 250);
    EXPECT_EQ (p.getLatencySamples(), 0);

    kestrova::test::prepare (p, 48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 12000);
    EXPECT_EQ (p.getDelaySamples(), 12000);
}

// Hosts keep calling process while their transport is stopped: a state loaded then takes effect as
// soon as the call has returned; one loaded while the transport plays waits for it to stop, blocks
// or no blocks.
TEST_F (SendEditionState, TheTransportDecidesWhenALoadedLookaheadBecomesLatency)
{
    KestrovaSendAudioProcessor p;
    kestrova::testing::TestPlayHead head;
    p.setPlayHead (&head);
    kestrova::test::prepare (p, 48000.0, 512);

    head.playing = false;
    processOneBlock (p);
    load (p, blockFor ("<Parameters lookaheadMs=\"250\"/>"));
    EXPECT_EQ (p.getLatencySamples(), 12000);

    head.playing = true;
    processOneBlock (p);
    clock.advance (100);
    load (p, blockFor ("<Parameters lookaheadMs=\"500\"/>"));
    static_cast<juce::Timer&> (p).timerCallback();
    EXPECT_EQ (p.getCurrentLookaheadMs(), 500);
    EXPECT_EQ (p.getLatencySamples(), 12000);

    // Stopped: blocks keep coming, and the next tick reports what was loaded.
    head.playing = false;
    processOneBlock (p);
    clock.advance (200);
    processOneBlock (p);
    static_cast<juce::Timer&> (p).timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 24000);
    processOneBlock (p);
    EXPECT_EQ (p.getDelaySamples(), 24000);
}

namespace
{
struct PropertyChanges : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
    int count = 0;
};
} // namespace

// The follow runs on the message thread while a host may copy the tree for a save on its own
// thread under the tree's lock: the follow must never write the live tree, and the save still
// carries the followed value, also over a stale one that a loaded state left in the tree.
TEST_F (SendEditionState, FollowingNeverWritesTheLiveTreeYetTheSaveCarriesIt)
{
    KestrovaSendAudioProcessor p;
    load (p, blockFor ("<Parameters lookaheadMs=\"250\"/>"));
    PropertyChanges changes;
    p.parameters.state.addListener (&changes);
    p.setLookaheadMs (500);
    p.setLookaheadMs (1200);
    p.parameters.state.removeListener (&changes);
    EXPECT_EQ (changes.count, 0);

    auto xml = kestrova::test::stateXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("lookaheadMs", -1), 1000);

    // A refused block then re-applies the followed value, not the stale one.
    load (p, juce::MemoryBlock ("junk", 4));
    EXPECT_EQ (p.getCurrentLookaheadMs(), 1000);
}
