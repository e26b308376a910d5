#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/receiver_edition/ProcessorTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SavedState.h"

#include <algorithm>
#include <cmath>

using namespace kestrova;
using namespace kestrova::testing;
using receiver_edition::KestrovaReceiverAudioProcessor;

namespace
{
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// As a host prepares: rate and block size first, then prepareToPlay.
void prepare (juce::AudioProcessor& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

// One receiver on the private bus, driven block by block with a test send publishing first.
struct ReceiverRig
{
    explicit ReceiverRig (int channels = 2, int lookaheadChoice = 0)
    {
        if (channels == 1)
            processor.setPlayConfigDetails (1, 1, kRate, kBlock);
        setPlain (processor.parameters, "lookahead", static_cast<float> (lookaheadChoice));
        processor.setPlayHead (&playHead);
        prepare (processor, kRate, kBlock);
    }

    // Runs one block of constant input; the send publishes peak for the same stretch first.
    juce::AudioBuffer<float> block (float input, float peak0, float peak1 = -1.0f)
    {
        send.publish (playHead.position, kBlock, peak0, peak1 < 0.0f ? peak0 : peak1);
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), kBlock);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, kBlock);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        playHead.position += kBlock;
        return buffer;
    }

    KestrovaReceiverAudioProcessor processor;
    TestSendWriter send;
    TestPlayHead playHead;
};

float thresholdAmplitude (float thresholdDb)
{
    // The same single-precision law the parameter push uses.
    return std::pow (10.0f, thresholdDb * 0.05f);
}
} // namespace

TEST (ReceiverEditionProcessor, DucksAboveThresholdButNotAtIt)
{
    ReceiverRig rig;
    ASSERT_TRUE (rig.processor.getBusLink().isAttached());
    const auto atThreshold = thresholdAmplitude (-35.0f);

    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (rig.block (0.5f, atThreshold).getSample (0, kBlock - 1), 0.5f) << i;
    EXPECT_EQ (rig.processor.ducker.gainReductionMeterDb.load(), 0.0f);

    const auto above = std::nextafter (atThreshold, 1.0f);
    juce::AudioBuffer<float> out;
    for (int i = 0; i < 200; ++i)
        out = rig.block (0.5f, above);
    // Settled at full duck: the default amount of 15 dB.
    EXPECT_NEAR (out.getSample (0, kBlock - 1), 0.5f * std::pow (10.0f, -15.0f / 20.0f), 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, kBlock - 1), 0.5f * std::pow (10.0f, -15.0f / 20.0f), 1.0e-5f);
    // Held at the peak, falling by at most one block's 20 dB/s decay in between.
    EXPECT_LE (rig.processor.sidechainLevelMeter.getPublishedLevel(), above);
    EXPECT_GE (rig.processor.sidechainLevelMeter.getPublishedLevel(), above * 0.975f);
}

TEST (ReceiverEditionProcessor, BypassPassesTheDelayedAudio)
{
    ReceiverRig rig (2, 1); // 50 ms: 2400 samples
    ASSERT_EQ (rig.processor.getLatencySamples(), 2400);
    setPlain (rig.processor.parameters, "bypass", 1.0f);

    juce::AudioBuffer<float> buffer (2, kBlock);
    std::vector<float> input, output;
    for (int b = 0; b < 10; ++b)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const auto x = static_cast<float> (b * kBlock + i + 1);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
            input.push_back (x);
        }
        rig.send.publish (rig.playHead.position, kBlock, 1.0f, 1.0f);
        juce::MidiBuffer midi;
        rig.processor.processBlock (buffer, midi);
        rig.playHead.position += kBlock;
        for (int i = 0; i < kBlock; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            ASSERT_EQ (buffer.getSample (1, i), -buffer.getSample (0, i));
        }
    }
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < 2400 ? 0.0f : input[i - 2400]) << i;
    EXPECT_EQ (rig.processor.sidechainLevelMeter.getPublishedLevel(), 0.0f);
    EXPECT_EQ (rig.processor.ducker.gainReductionMeterDb.load(), 0.0f);

    // Off again: the ducker starts from no ducking.
    setPlain (rig.processor.parameters, "bypass", 0.0f);
    const auto out = rig.block (1.0f, 0.0f);
    EXPECT_EQ (rig.processor.ducker.getEnvelope().getTransition().getSmoothed(), 0.0f);
    EXPECT_EQ (out.getSample (0, kBlock - 1), 10 * kBlock + kBlock - 2400); // delayed, not ducked
}

TEST (ReceiverEditionProcessor, ProcessBlockBypassedDelaysAndResets)
{
    ReceiverRig rig (2, 1); // 50 ms
    for (int i = 0; i < 20; ++i)
        rig.block (1.0f, 1.0f);
    ASSERT_GT (rig.processor.ducker.gainReductionMeterDb.load(), 1.0f);

    // Ducked until now: the bypassed road passes the held and the new audio, delayed, unducked.
    rig.processor.lastProcessTimeMs.store (0);
    const auto before = juce::Time::getMillisecondCounter();
    expectBypassedRoadDelaysByTheLatency (rig.processor, kBlock, 1.0f);
    EXPECT_EQ (rig.processor.ducker.gainReductionMeterDb.load(), 0.0f);
    // Its blocks count as processed: stamped between the counter readings around them (a stamp is
    // fresh for 250 ms only, which a busy machine may let pass before a check of it).
    EXPECT_LE (rig.processor.lastProcessTimeMs.load() - before, juce::Time::getMillisecondCounter() - before);
}

TEST (ReceiverEditionProcessor, MonoCountsOnlyTheFirstPeak)
{
    ReceiverRig mono (1);
    ASSERT_EQ (mono.processor.getTotalNumInputChannels(), 1);
    juce::AudioBuffer<float> out;
    for (int i = 0; i < 40; ++i)
        out = mono.block (1.0f, 0.0f, 1.0f);
    EXPECT_EQ (out.getSample (0, kBlock - 1), 1.0f);

    ReceiverRig stereo (2);
    for (int i = 0; i < 40; ++i)
        out = stereo.block (1.0f, 0.0f, 1.0f);
    EXPECT_LT (out.getSample (0, kBlock - 1), 0.5f);
}

TEST (ReceiverEditionProcessor, ReceiverChangeReseedsSoOlderEntriesAreIgnored)
{
    for (const auto change : { false, true })
    {
        ReceiverRig rig;
        rig.block (1.0f, 0.0f); // the first block seeds the cursors of receiver 1

        // A loud entry for the next stretch is already on the bus...
        rig.send.publish (rig.playHead.position, kBlock, 1.0f, 1.0f);
        if (change)
            setPlain (rig.processor.parameters, "receiver", 2.0f); // number 3: slots 2, 6, 10, 14

        juce::AudioBuffer<float> buffer (2, kBlock);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, kBlock);
        juce::MidiBuffer midi;
        rig.processor.processBlock (buffer, midi);

        // ...which a receiver that just changed its number never reads.
        if (change)
            EXPECT_EQ (buffer.getSample (0, kBlock - 1), 1.0f);
        else
            EXPECT_LT (buffer.getSample (0, kBlock - 1), 1.0f);
        EXPECT_EQ (rig.processor.getBusLink().getLastReceiverIndex(), change ? 2 : 0);
    }
}

TEST (ReceiverEditionProcessor, LatencyPerLookaheadChoice)
{
    const struct { int choice; int block; int latency; } cases[] = {
        { 0, 512, 0 }, { 1, 512, 2400 }, { 2, 512, 4800 }, { 3, 512, 9600 }, { 4, 512, 24000 },
        { 5, 512, 48000 }, { 4, 64, 15360 }, { 5, 128, 30720 },
    };
    for (const auto& c : cases)
    {
        KestrovaReceiverAudioProcessor p;
        setPlain (p.parameters, "lookahead", static_cast<float> (c.choice));
        p.handleAsyncUpdate();
        prepare (p, kRate, c.block);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.choice;
        EXPECT_EQ (p.getDelayLine().getDelaySamples(), c.latency) << c.choice;
        EXPECT_EQ (p.getBusLink().getConnection().lookaheadSamples, c.latency) << c.choice;
    }
}

TEST (ReceiverEditionProcessor, IdleLookaheadChangeReportsAtOnceRunningOneWaits)
{
    KestrovaReceiverAudioProcessor p;
    setPlain (p.parameters, "lookahead", 2.0f);
    p.handleAsyncUpdate();
    prepare (p, 44100.0, 512);
    ASSERT_EQ (p.getLatencySamples(), 4410);

    setPlain (p.parameters, "lookahead", 3.0f);
    p.handleAsyncUpdate(); // no blocks: reported at once
    EXPECT_EQ (p.getLatencySamples(), 8820);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi); // the next block is delayed by it
    EXPECT_EQ (p.getDelayLine().getDelaySamples(), 8820);
    {
        const KeepsProcessing blocksArrive (p.lastProcessTimeMs);
        setPlain (p.parameters, "lookahead", 5.0f);
        p.handleAsyncUpdate(); // held back
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getLatencySamples(), 8820);
        EXPECT_EQ (p.getDelayLine().getDelaySamples(), 8820);
    }
    prepare (p, 44100.0, 64); // the cap applies at the next prepare
    EXPECT_EQ (p.getLatencySamples(), 15360);
}

// Hosts keep calling process while their transport is stopped. Those blocks keep the instance
// table's run going, but only blocks of a playing transport hold a lookahead change back; one held
// back takes effect once the transport has stopped, while stopped blocks still arrive.
TEST (ReceiverEditionProcessor, OnlyAPlayingTransportHoldsTheLookahead)
{
    ReceiverRig rig (2, 2); // 100 ms
    auto& p = rig.processor;
    rig.playHead.playing = false;
    rig.block (0.0f, 0.0f);
    EXPECT_FALSE (p.isProcessingAudio());
    p.timerCallback(); // a stopped engine still runs: the upkeep claims an entry
    auto* table = p.getBusLink().getConnection().instanceTable();
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (std::count_if (table, table + bus::kInstanceTableEntries, [] (const bus::InstanceTableEntry& e)
                              { return e.ownerToken != 0 && e.kind == bus::kReceiverInstance && e.lookaheadMs == 100; }),
               1);

    setPlain (p.parameters, "lookahead", 3.0f);
    p.handleAsyncUpdate();
    EXPECT_EQ (p.getLatencySamples(), 9600);

    {
        // Played blocks keep arriving, as from a host's audio thread, while the change is made and
        // the relay runs.
        rig.playHead.playing = true;
        const RepeatedOnAThread playing ([&rig] { rig.block (0.0f, 0.0f); });
        EXPECT_NE (p.lastProcessTimeMs.load(), 0u); // stamped by a played block, never by the stopped ones
        setPlain (p.parameters, "lookahead", 4.0f);
        p.handleAsyncUpdate();
        p.runPendingMessageThreadWork();
        EXPECT_EQ (p.getLatencySamples(), 9600);
    }

    rig.playHead.playing = false;
    rig.block (0.0f, 0.0f);
    p.lastProcessTimeMs.store (juce::Time::getMillisecondCounter() - 300); // the last played block, 300 ms ago
    rig.block (0.0f, 0.0f);
    p.runPendingMessageThreadWork();
    EXPECT_EQ (p.getLatencySamples(), 24000);
    rig.block (0.0f, 0.0f);
    EXPECT_EQ (p.getDelayLine().getDelaySamples(), 24000);
}

TEST (ReceiverEditionProcessor, StateRoundTripAndBadStateKeepsValues)
{
    juce::MemoryBlock state;
    {
        KestrovaReceiverAudioProcessor p;
        setPlain (p.parameters, "attack", 123.0f);
        setPlain (p.parameters, "carve_freq", 440.0f);
        setPlain (p.parameters, "eq_carve", 1.0f);
        setPlain (p.parameters, "lookahead", 3.0f);
        p.getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 8u);
    EXPECT_EQ (std::memcmp (state.getData(), "VC2!", 4), 0);

    KestrovaReceiverAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    test::dispatchPendingMessages();
    EXPECT_EQ (plain (restored.parameters, "attack"), 123.0f);
    EXPECT_EQ (plain (restored.parameters, "carve_freq"), 440.0f);
    EXPECT_EQ (plain (restored.parameters, "eq_carve"), 1.0f);
    EXPECT_EQ (restored.getLookaheadMs(), 200);
    EXPECT_EQ (restored.getLatencySamples(), 9600); // re-applied from the message thread after the restore

    // Garbage, a truncated block and a foreign root leave the defaults.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), foreign);
    const std::string garbage = "not a state at all";
    for (const auto& bytes : { juce::MemoryBlock (garbage.data(), garbage.size()), juce::MemoryBlock (state.getData(), 6),
                               foreign })
    {
        KestrovaReceiverAudioProcessor p;
        p.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        EXPECT_EQ (plain (p.parameters, "attack"), 70.0f);
        EXPECT_EQ (plain (p.parameters, "carve_freq"), 2000.0f);
        EXPECT_EQ (p.getLatencySamples(), 0);
    }
}

TEST (ReceiverEditionProcessor, SavedStateListsTheParametersInLayoutOrder)
{
    KestrovaReceiverAudioProcessor p;
    const std::vector<juce::String> layoutOrder { "receiver",   "sync_enabled", "attack",     "release",     "amount",
                                                  "threshold",  "bypass",       "lookahead",  "eq_carve",    "meter_source",
                                                  "carve_freq", "carve_depth",  "carve_width" };
    EXPECT_EQ (test::savedParameterIds (p), layoutOrder);
}

TEST (ReceiverEditionProcessor, LayoutsAndFixedAnswers)
{
    KestrovaReceiverAudioProcessor p;
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::quadraphonic(), Set::quadraphonic())));
    EXPECT_EQ (p.getName(), "RECEIVE+KestrovaXENRA");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    EXPECT_FALSE (p.isProcessingAudio());
}

TEST (ReceiverEditionProcessor, PlayingReceiverHoldsAnInstanceTableEntry)
{
    ReceiverRig rig (2, 2); // 100 ms
    rig.block (0.0f, 0.0f);
    rig.processor.timerCallback(); // the 1 s upkeep claims an entry for an instance that played

    auto* table = rig.processor.getBusLink().getConnection().instanceTable();
    ASSERT_NE (table, nullptr);
    int found = 0;
    for (int i = 0; i < bus::kInstanceTableEntries; ++i)
        if (table[i].ownerToken != 0 && table[i].kind == bus::kReceiverInstance && table[i].lookaheadMs == 100)
            ++found;
    EXPECT_EQ (found, 1);
    EXPECT_FALSE (rig.processor.isLookaheadMatched()); // no send seen yet for this lookahead

    setPlain (rig.processor.parameters, "lookahead", 0.0f);
    EXPECT_TRUE (rig.processor.isLookaheadMatched());
}

// Another receiver with a larger lookahead plays with this one. Once the transport has stopped,
// this one reports and delays by that lookahead, as the sends do, and still reads the bus only its
// own lookahead ahead of its audio; its "sends have caught up" waits for the larger one.
TEST (ReceiverEditionProcessor, FollowsTheLargestLookaheadOfTheReceiversPlayingWithIt)
{
    ReceiverRig rig (2, 2); // 100 ms
    auto& p = rig.processor;
    rig.playHead.playing = false;
    auto* table = p.getBusLink().getConnection().instanceTable();
    ASSERT_NE (table, nullptr);
    bus::InstanceTableClient other, send;
    other.configure (table, bus::kReceiverInstance, 1000);
    send.configure (table, bus::kSendInstance, 100);
    for (auto* client : { &other, &send })
    {
        client->notifyProcessed();
        client->maintain();
    }

    rig.block (0.0f, 0.0f);
    p.timerCallback(); // claims its entry and follows
    EXPECT_EQ (p.getLatencySamples(), 48000);
    EXPECT_FALSE (p.isLookaheadMatched()); // the send is still at 100 ms
    send.setLookaheadMs (1000);
    EXPECT_TRUE (p.isLookaheadMatched());
    rig.block (0.0f, 0.0f);
    EXPECT_EQ (p.getDelayLine().getDelaySamples(), 48000);
    EXPECT_EQ (p.getBusLink().getConnection().lookaheadSamples, 4800);

    {
        // Never while the transport plays.
        const KeepsProcessing blocksArrive (p.lastProcessTimeMs);
        other.setLookaheadMs (500);
        other.notifyProcessed();
        p.timerCallback();
        EXPECT_EQ (p.getLatencySamples(), 48000);
    }
    p.lastProcessTimeMs.store (juce::Time::getMillisecondCounter() - 300); // the last played block, 300 ms ago
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 24000);

    // Its own lookahead above the other's: its own, as alone.
    setPlain (p.parameters, "lookahead", 5.0f);
    p.handleAsyncUpdate();
    EXPECT_EQ (p.getLatencySamples(), 48000);
    rig.block (0.0f, 0.0f);
    EXPECT_EQ (p.getBusLink().getConnection().lookaheadSamples, 48000);
}

TEST (ReceiverEditionProcessor, NewInstancesTakeTheNextReceiverNumber)
{
    KestrovaReceiverAudioProcessor first;
    KestrovaReceiverAudioProcessor second;
    const auto a = static_cast<int> (plain (first.parameters, "receiver"));
    const auto b = static_cast<int> (plain (second.parameters, "receiver"));
    EXPECT_EQ (b, (a + 1) % 4);

    // A user's choice moves the counter on: the next new receiver takes the following number.
    setPlain (second.parameters, "receiver", 2.0f);
    KestrovaReceiverAudioProcessor third;
    EXPECT_EQ (plain (third.parameters, "receiver"), 3.0f);
}
