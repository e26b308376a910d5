/*
 * Checks the first-generation receiver: its parameter table and saved order, the ducker's attack
 * length, its meter, its handling of blocks longer than prepared, the latency cap, ducking from a
 * test send on the bus, bypass, and parameter sync that stays within one generation. Three
 * templated scenarios then run on both generations and require the reported latency, the delay
 * line and the bus link's lookahead to agree at each step. Every processor is prepared through the
 * local prepare helper, which sets rate and block size before prepareToPlay. ReceiverOnTheBus
 * advances a test play head and a send writer together, and PreparedDucker drives the ducker alone
 * on raw channel pointers taken from Block.
 */
#include "receiver/KestrovaReceiverAudioProcessor.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/receiver_edition/ProcessorTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SavedState.h"

#include <cmath>
#include <thread>

using namespace kestrova;
using namespace kestrova::testing;
using receiver::KestrovaReceiverAudioProcessor;

namespace
{
// Registered at static initialisation so the JUCE environment wraps every test in the binary; the
// pointer is kept only to force the call.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

void prepare (juce::AudioProcessor& p, double rate, int block)
{
    // Set first so that getSampleRate and getBlockSize already report these values inside
    // prepareToPlay, as they do under a host.
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

struct Block
{
    // Every channel starts filled with value, and pointers holds one raw pointer per channel for
    // the ducker's process calls.
    Block (int channels, int samples, float value)
        : data (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples), value))
    {
        // The pointers point into the inner vectors, so data must not be resized afterwards, and a
        // copied Block would still point at the original's samples.
        for (auto& d : data)
            pointers.push_back (d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// A receiver prepared at 48000 Hz with blocks of 512, which a test send on the private bus ducks.
struct ReceiverOnTheBus
{
    // lookaheadChoice is the index of the lookahead choice (1 is 50 ms, as a test below relies
    // on); the play head is installed before prepare so the processor has it from the first block.
    explicit ReceiverOnTheBus (int lookaheadChoice)
    {
        processor.setPlayHead (&playHead);
        setPlain (processor.parameters, "lookahead", static_cast<float> (lookaheadChoice));
        prepare (processor, 48000.0, 512);
    }

    // Blocks of 0.5 under a send peak of 0.9; returns the last one.
    juce::AudioBuffer<float> duck (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            // The send's levels are published at the play head's position before the block is
            // processed, so the receiver finds the levels for exactly this block on the bus.
            send.publish (playHead.position, 512, 0.9f, 0.9f);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 512);
            processor.processBlock (buffer, midi);
            // Advancing by the block length keeps the next publish and the next read at the same
            // position.
            playHead.position += 512;
        }
        return buffer;
    }

    KestrovaReceiverAudioProcessor processor;
    TestPlayHead playHead;
    TestSendWriter send;
};

// Release 400 ms and threshold -35 dB match the parameter defaults in the table below; only
// attack, amount and block size vary between tests.
struct PreparedDucker : receiver::Ducker
{
    PreparedDucker (int blockSize, float amount, float attackMs)
    {
        prepare (48000.0, blockSize);
        setParameters (attackMs, 400.0f, amount, -35.0f);
        reset();
    }
};
} // namespace

TEST (FirstGenerationReceiver, ParameterTable)
{
    KestrovaReceiverAudioProcessor p;
    // Only attack, release, amount and threshold are meta parameters, and lookahead alone is not
    // automatable; the receiver's name ends in a space.
    const struct { const char* id; const char* name; float defaultValue; bool automatable; bool meta; } table[] = {
        { "receiver", "Receive ", 0.0f, true, false }, { "sync_enabled", "Sync Parameters", 0.0f, true, false },
        { "attack", "Attack", 70.0f, true, true },     { "release", "Release", 400.0f, true, true },
        { "amount", "Amount", 15.0f, true, true },     { "threshold", "Threshold", -35.0f, true, true },
        { "bypass", "Bypass", 0.0f, true, false },     { "lookahead", "Lookahead", 0.0f, false, false },
    };
    const auto& all = p.getParameters();
    ASSERT_EQ (all.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), table[i].id);
        EXPECT_EQ (param->getName (100), table[i].name);
        EXPECT_EQ (param->isAutomatable(), table[i].automatable) << table[i].id;
        EXPECT_EQ (param->isMetaParameter(), table[i].meta) << table[i].id;
        if (std::string (table[i].id) == "receiver") // the counter may have moved the new instance on
            continue;
        // The default is compared in plain units by mapping the normalised value back through the
        // parameter's range.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValue()), table[i].defaultValue, 1.0e-4f) << table[i].id;
    }
    auto& receiverChoice = dynamic_cast<juce::AudioParameterChoice&> (*p.parameters.getParameter ("receiver"));
    EXPECT_EQ (receiverChoice.choices, (juce::StringArray { "Receive 1", "Receive 2", "Receive 3", "Receive 4" }));
    EXPECT_EQ (p.getName(), "RECEIVE-Kestrova");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (FirstGenerationReceiver, SavedStateListsTheParametersInLayoutOrder)
{
    KestrovaReceiverAudioProcessor p;
    const std::vector<juce::String> layoutOrder { "receiver",  "sync_enabled", "attack", "release",
                                                  "amount",    "threshold",    "bypass", "lookahead" };
    // The saved state must list the IDs in the same order as getParameters, as the table above
    // shows.
    EXPECT_EQ (test::savedParameterIds (p), layoutOrder);
}

TEST (FirstGenerationReceiver, AttackLengthIsLinear)
{
    PreparedDucker d (512, 15.0f, 1000.0f);
    // The attack length grows in proportion to the attack time at this amount, 280.37 samples per
    // ms: 1000 ms gives 280373.8 samples and 70 ms gives 19626.2.
    EXPECT_NEAR (d.getEnvelope().getTransition().getAttackSamples(), 280373.8, 0.1);

    // 70 ms: the same 19626.2 samples as the edition; the raised cosine ends at sample 19627.
    PreparedDucker fast (1, 15.0f, 70.0f);
    Block b (1, 1, 1.0f);
    // One-sample calls let the end of the transition be found exactly: after 19626 samples it
    // still runs, and the 19627th ends it with the current value at exactly 1.0.
    for (int i = 1; i <= 19626; ++i)
        fast.process (1.0f, b.pointers.data(), 1, 1);
    EXPECT_TRUE (fast.getEnvelope().getTransition().isRunning());
    fast.process (1.0f, b.pointers.data(), 1, 1);
    EXPECT_FALSE (fast.getEnvelope().getTransition().isRunning());
    EXPECT_EQ (fast.getEnvelope().getTransition().getCurrent(), 1.0f);
}

// 300 blocks of 480 samples are 3 s, far longer than the 5 ms attack, so the envelope has reached
// full depth before the first loud block.
TEST (FirstGenerationReceiver, MeterMeasuresTheAppliedAttenuation)
{
    PreparedDucker d (480, 15.0f, 5.0f);
    for (int i = 0; i < 300; ++i)
    {
        Block silent (2, 480, 0.0f);
        d.process (1.0f, silent.pointers.data(), 2, 480);
        EXPECT_EQ (d.gainReductionMeterDb.load(), 0.0f); // silent blocks read 0 even while ducked
    }
    Block loud (2, 480, 0.5f);
    d.process (1.0f, loud.pointers.data(), 2, 480);
    // On the first loud block the meter reads the whole amount of 15 dB at once, because the
    // envelope was already fully down during the silence.
    EXPECT_NEAR (d.gainReductionMeterDb.load(), 15.0f, 1.0e-3f);

    PreparedDucker full (480, 40.0f, 5.0f);
    for (int i = 0; i < 300; ++i)
    {
        Block b (1, 480, 1.0f);
        full.process (1.0f, b.pointers.data(), 1, 480);
    }
    // The meter reaches the full 40 dB as well, so it is not limited below the largest amount used
    // here.
    EXPECT_NEAR (full.gainReductionMeterDb.load(), 40.0f, 1.0e-3f);
}

TEST (FirstGenerationReceiver, BlocksLongerThanPreparedAreDuckedWhole)
{
    // A prepared size of 0 covers a ducker that was never given a usable block size.
    for (const auto preparedSize : { 256, 0 })
    {
        PreparedDucker whole (preparedSize, 20.0f, 5.0f);
        PreparedDucker split (256, 20.0f, 5.0f);
        Block big (2, 512, 0.5f), parts (2, 512, 0.5f);
        whole.process (1.0f, big.pointers.data(), 2, 512);
        for (int offset = 0; offset < 512; offset += 256)
        {
            float* ch[] = { parts.data[0].data() + offset, parts.data[1].data() + offset };
            split.process (1.0f, ch, 2, 256);
        }
        // The gain buffer keeps its prepared length rather than growing to 512, with 1 as its
        // least length: 256 stays 256 and 0 becomes 1.
        EXPECT_EQ (whole.getEnvelope().getGainBufferLength(), std::max (preparedSize, 1));
        for (size_t i = 0; i < 512; ++i)
            ASSERT_NEAR (big.data[1][i], parts.data[1][i], 1.0e-6f) << preparedSize << " @ " << i;
        // Ensures the block was really ducked, so the comparison above is not between two
        // untouched buffers.
        EXPECT_LT (big.data[0][511], 0.5f);
    }
}

TEST (FirstGenerationReceiver, LatencyWithTheTwoHundredFortyBlockCap)
{
    // Choice 5 is 1000 ms, or 48000 samples at 48000 Hz. The cap is 240 blocks: 240 × 128 = 30720
    // is below 48000 and wins, while 240 × 512 = 122880 leaves the full 48000.
    const struct { int block; int latency; } cases[] = { { 128, 30720 }, { 512, 48000 } };
    for (const auto& c : cases)
    {
        KestrovaReceiverAudioProcessor p;
        setPlain (p.parameters, "lookahead", 5.0f);
        // Called directly so the latency report happens now rather than when the message loop
        // runs.
        p.handleAsyncUpdate();
        EXPECT_EQ (p.getLatencySamples(), 48000); // before any prepare: no block size to cap by
        prepare (p, 48000.0, c.block);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
        // The delay line must carry the same delay as the reported latency, or the dry and ducked
        // signals would be misaligned by the difference.
        EXPECT_EQ (p.getDelayLine().getDelaySamples(), c.latency);
    }
}

TEST (FirstGenerationReceiver, DucksFromTheBusAndBypassResetsTheMeter)
{
    ReceiverOnTheBus r (0);
    auto buffer = r.duck (100);
    // After 100 blocks the gain has settled at the default amount of 15 dB: 10^(-15/20) = 10^-0.75
    // ≈ 0.178, so 0.5 becomes about 0.089.
    EXPECT_NEAR (buffer.getSample (0, 511), 0.5f * std::pow (10.0f, -0.75f), 1.0e-4f);
    EXPECT_NEAR (r.processor.ducker.gainReductionMeterDb.load(), 15.0f, 1.0e-2f);

    setPlain (r.processor.parameters, "bypass", 1.0f);
    juce::MidiBuffer midi;
    // One bypassed block is enough to return the meter to zero.
    r.processor.processBlock (buffer, midi);
    EXPECT_EQ (r.processor.ducker.gainReductionMeterDb.load(), 0.0f);
}

TEST (FirstGenerationReceiver, BypassedRoadDelaysByTheLatencyAndResets)
{
    ReceiverOnTheBus r (1); // 50 ms
    r.duck (20);
    // Confirms the ducking has begun, so that the meter's later reset to zero is really observed.
    ASSERT_GT (r.processor.ducker.gainReductionMeterDb.load(), 1.0f);

    expectBypassedRoadDelaysByTheLatency (r.processor, 512, 0.5f);
    EXPECT_EQ (r.processor.ducker.gainReductionMeterDb.load(), 0.0f);
}

TEST (FirstGenerationReceiver, SyncStaysWithinItsGeneration)
{
    KestrovaReceiverAudioProcessor a, b;
    receiver_edition::KestrovaReceiverAudioProcessor edition;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Each processor is prepared, given one silent block and then has its sync activity updated,
    // so it counts as active before any poll.
    const auto play = [&] (juce::AudioProcessor& p, auto& sync)
    {
        prepare (p, 48000.0, 256);
        buffer.clear();
        p.processBlock (buffer, midi);
        sync.updateActivity();
    };
    for (auto* p : { &a, &b })
    {
        setPlain (p->parameters, "sync_enabled", 1.0f);
        play (*p, p->syncManager);
    }
    setPlain (edition.parameters, "sync_enabled", 1.0f);
    play (edition, edition.syncManager);

    setPlain (a.parameters, "lookahead", 3.0f);
    setPlain (a.parameters, "attack", 150.0f);
    // Only b polls on the first generation's side; a's changes must reach b and must not reach the
    // edition.
    b.syncManager.poll();
    edition.syncManager.poll();
    // Lookahead choice 3 arrives at b as 200 ms, and the new attack comes with it.
    EXPECT_EQ (b.getLookaheadMs(), 200);
    EXPECT_NEAR (plain (b.parameters, "attack"), 150.0f, 1.0e-3f);
    EXPECT_EQ (edition.getLookaheadMs(), 0);
    EXPECT_EQ (plain (edition.parameters, "attack"), 70.0f);

    setPlain (edition.parameters, "amount", 33.0f);
    a.syncManager.poll();
    // The edition's change of amount does not cross into the first generation: a keeps the default
    // 15 dB.
    EXPECT_EQ (plain (a.parameters, "amount"), 15.0f);

    // Foreign values: not finite dropped, out of range clamped.
    bus::SharedMemorySegment segment ("tovrel17_ParamSync_v4", 48);
    common::ParamSyncBlockAccess<5> block (segment.data);
    const auto now = juce::Time::currentTimeMillis();
    // The first slot is attack and the third is amount, as the expectations show; the NaN attack
    // is dropped and b keeps 150 ms.
    block.publish (4242, { NAN, 500.0f, 10.0f, -30.0f, 1.0f }, now, now);
    b.syncManager.poll();
    EXPECT_NEAR (plain (b.parameters, "attack"), 150.0f, 1.0e-3f);
    block.publish (4242, { 2.0f, 500.0f, 99.0f, -30.0f, 1.0f }, now, now);
    b.syncManager.poll();
    // Out-of-range values are clamped to the parameter's bounds: an attack of 2 becomes 5 ms and
    // an amount of 99 becomes 40 dB.
    EXPECT_EQ (plain (b.parameters, "attack"), 5.0f);
    EXPECT_EQ (plain (b.parameters, "amount"), 40.0f);
}

namespace
{
// A host that opens a project prepares with the defaults, restores the saved state and, like some
// hosts, never prepares again: the delay must follow every latency report on its own.
template <typename Processor>
void delayFollowsEveryLatencyReport()
{
    // The saved state carries a lookahead of 100 ms, or 4800 samples at 48000 Hz.
    juce::MemoryBlock saved;
    {
        Processor p;
        setPlain (p.parameters, "lookahead", 2.0f); // 100 ms
        p.getStateInformation (saved);
    }
    Processor p;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    const auto play = [&] {
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    const auto expectDelay = [&] (int samples, const char* when) {
        EXPECT_EQ (p.getLatencySamples(), samples) << when;
        EXPECT_EQ (p.getDelayLine().getDelaySamples(), samples) << when;
        EXPECT_EQ (p.getBusLink().getConnection().lookaheadSamples, samples) << when;
    };

    // Prepared with the default lookahead first, so the restored value must reach the delay
    // without another prepare.
    prepare (p, 48000.0, 128);
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    test::dispatchPendingMessages(); // the restore's latency comes from the message thread's queue
    play();
    expectDelay (4800, "restored after prepare");

    {
        // While this guard lives the processor is expected to count as receiving blocks, so the
        // change to 200 ms is held back and the delay stays at 4800.
        const KeepsProcessing blocksArrive (p.lastProcessTimeMs);
        setPlain (p.parameters, "lookahead", 3.0f);
        p.handleAsyncUpdate();
        play();
        expectDelay (4800, "changed while blocks arrive");
    }

    // Stopped (the last block a second ago): 1000 ms is reported at once, capped at 240 blocks
    // of 128 as the prepare caps it.
    p.lastProcessTimeMs.store (juce::Time::getMillisecondCounter() - 1000);
    setPlain (p.parameters, "lookahead", 5.0f);
    p.handleAsyncUpdate();
    play();
    // 1000 ms is 48000 samples, above the cap of 240 × 128 = 30720, so the cap applies.
    expectDelay (30720, "changed while stopped");

    // A host that prepares again with larger blocks gets the whole lookahead back.
    prepare (p, 48000.0, 512);
    play();
    // 240 × 512 = 122880 exceeds 48000, so the larger blocks lift the cap and the full lookahead
    // returns.
    expectDelay (48000, "prepared again with larger blocks");
}
} // namespace

TEST (Receivers, DelayFollowsEveryLatencyReportWithoutAnotherPrepare)
{
    delayFollowsEveryLatencyReport<receiver_edition::KestrovaReceiverAudioProcessor>();
    delayFollowsEveryLatencyReport<KestrovaReceiverAudioProcessor>();
}

namespace
{
// A host opening a project restores the state and prepares in one go on its own thread, before
// the plug-in's message thread runs what the restore queued: the prepared latency stands. A newer
// change of lookahead, or a newer restore, is still reported at once while stopped.
template <typename Processor>
void restoreThenPrepareKeepsTheCap()
{
    juce::MemoryBlock saved;
    {
        Processor p;
        setPlain (p.parameters, "lookahead", 5.0f); // 1000 ms
        p.getStateInformation (saved);
    }

    // The restore runs either on the calling thread or on a separate thread joined before the
    // prepare, and both must end the same way.
    for (const auto onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on the host's thread" : "restored on the message thread");
        Processor p;
        const auto restore = [&] { p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); };
        const auto runQueue = [&] {
            test::dispatchPendingMessages();
            p.runPendingMessageThreadWork();
        };

        // Joining before the prepare ensures the restore has finished, though its queued work has
        // not yet run.
        if (onHostThread)
            std::thread (restore).join();
        else
            restore();
        prepare (p, 48000.0, 128);
        runQueue();
        // The queued work from the restore must not override the prepare: 1000 ms is capped at 240
        // × 128 = 30720.
        EXPECT_EQ (p.getLatencySamples(), 30720);
        EXPECT_EQ (p.getDelayLine().getDelaySamples(), 30720);

        setPlain (p.parameters, "lookahead", 2.0f); // 100 ms
        runQueue();
        // 100 ms is 4800 samples, within the cap, so it is reported as it is.
        EXPECT_EQ (p.getLatencySamples(), 4800);

        setPlain (p.parameters, "lookahead", 4.0f); // 500 ms, beyond 240 blocks of 128 too
        runQueue();
        // 500 ms is 24000 samples, under the cap of 30720, so it is reported whole.
        EXPECT_EQ (p.getLatencySamples(), 24000);

        restore();
        runQueue();
        // A restore newer than the prepare is still capped: 1000 ms again gives 30720.
        EXPECT_EQ (p.getLatencySamples(), 30720);
    }
}
} // namespace

TEST (Receivers, ARestoreQueuedBeforeAPrepareKeepsThePreparedLatency)
{
    restoreThenPrepareKeepsTheCap<receiver_edition::KestrovaReceiverAudioProcessor>();
    restoreThenPrepareKeepsTheCap<KestrovaReceiverAudioProcessor>();
}

namespace
{
// A bus slot holds 256 blocks of a send's levels, so the lookahead's delay is at most 240 blocks
// of the last prepared size, whichever way the lookahead arrives: with the state a host restores
// before or after its prepare (some hosts prepare first when they open a project), or changed while
// the transport is stopped. The choice itself stays, and comes back whole with larger blocks.
template <typename Processor>
void lookaheadCappedHoweverItArrives()
{
    juce::MemoryBlock saved;
    {
        Processor p;
        setPlain (p.parameters, "lookahead", 5.0f); // 1000 ms
        p.getStateInformation (saved);
    }
    enum class Arrival { restoredBeforePrepare, restoredAfterPrepare, changedWhileStopped };
    const struct { Arrival arrival; const char* name; } arrivals[] = {
        { Arrival::restoredBeforePrepare, "restored before the prepare" },
        { Arrival::restoredAfterPrepare, "restored after the prepare" },
        { Arrival::changedWhileStopped, "changed while stopped" },
    };
    // Caps are 240 blocks: 64 gives 15360 and 128 gives 30720, both below 48000, while 512 gives
    // 122880, so the full 48000 stands.
    const struct { int block; int latency; } blocks[] = { { 64, 15360 }, { 128, 30720 }, { 512, 48000 } };

    for (const auto& a : arrivals)
        for (const auto& b : blocks)
        {
            SCOPED_TRACE (std::string (a.name) + ", blocks of " + std::to_string (b.block));
            Processor p;
            const auto runQueue = [&] {
                test::dispatchPendingMessages();
                p.runPendingMessageThreadWork();
            };
            // Running the queue inside restore makes each restore complete before the next step,
            // whichever order is tested.
            const auto restore = [&] {
                p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                runQueue();
            };
            if (a.arrival == Arrival::restoredBeforePrepare)
                restore();
            prepare (p, 48000.0, b.block);
            if (a.arrival == Arrival::restoredAfterPrepare)
                restore();
            if (a.arrival == Arrival::changedWhileStopped)
            {
                setPlain (p.parameters, "lookahead", 5.0f);
                runQueue();
            }

            juce::AudioBuffer<float> buffer (2, b.block);
            juce::MidiBuffer midi;
            buffer.clear();
            p.processBlock (buffer, midi);
            // The cap limits the delay only; the stored choice of 1000 ms is kept in every case.
            EXPECT_EQ (p.getLookaheadMs(), 1000);
            EXPECT_EQ (p.getLatencySamples(), b.latency);
            EXPECT_EQ (p.getDelayLine().getDelaySamples(), b.latency);
            EXPECT_EQ (p.getBusLink().getConnection().lookaheadSamples, b.latency);
        }
}
} // namespace

TEST (Receivers, LookaheadDelayIsCappedAtTwoHundredFortyPreparedBlocksHoweverItArrives)
{
    lookaheadCappedHoweverItArrives<receiver_edition::KestrovaReceiverAudioProcessor>();
    lookaheadCappedHoweverItArrives<KestrovaReceiverAudioProcessor>();
}
