#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

using kestrova::send_edition::KestrovaSendAudioProcessor;

class SendEditionLatency : public ::testing::Test
{
protected:
    SendEditionLatency() { kestrova::test::usePrivateSharedMemory ("latency"); }
    kestrova::test::FakeMillisecondCounter clock;
};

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
    kestrova::test::prepare (p, 48000.0, 64);
    juce::MidiBuffer midi;
    const auto play = [&] {
        auto buffer = kestrova::test::makeBuffer (2, 64, [] (int, int) { return 0.0f; });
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
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    play();
    expectDelay (0, "loaded while playing");
    kestrova::test::prepare (p, 48000.0, 64);
    play();
    expectDelay (12000, "prepared again");
}

TEST_F (SendEditionLatency, PrepareSizesTheDelayWithoutABlockCap)
{
    KestrovaSendAudioProcessor p;
    p.setLookaheadMs (1000);
    kestrova::test::prepare (p, 48000.0, 64); // a receiver would cap at 240 × 64
    EXPECT_EQ (p.getDelaySamples(), 48000);
    EXPECT_EQ (p.getLatencySamples(), 48000);
}

TEST_F (SendEditionLatency, AudioLeavesDelayedByTheLookaheadAlsoWhenBypassed)
{
    KestrovaSendAudioProcessor p;
    p.setLookaheadMs (1); // 48 samples at 48 kHz
    kestrova::test::prepare (p, 48000.0, 64);
    juce::MidiBuffer midi;
    for (bool bypassed : { false, true })
    {
        kestrova::test::prepare (p, 48000.0, 64);
        auto buffer = kestrova::test::makeBuffer (2, 64, [] (int ch, int i) { return float (i + 1) + ch * 1000.0f; });
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f);
        for (int i = 48; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (1, i), float (i - 47) + 1000.0f) << bypassed;
    }
}
