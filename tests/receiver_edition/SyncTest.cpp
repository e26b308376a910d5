/*
 * Tests that edition receivers in one process share nine processing settings through a
 * shared-memory sync block once sync is on and each has played a block. SyncPair prepares two
 * processors at 48000 Hz with 256-sample blocks, switches sync on and plays one silent block on
 * each. It also opens the segment the tests read and write as that block. A parameter change on
 * one processor publishes, and poll() on the other applies it. The tests also check excluded
 * parameters, offline and idle instances, how foreign blocks are vetted, and how changes made on
 * other threads reach the message thread.
 */
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/receiver_edition/ProcessorTestSupport.h"

#include <cmath>
#include <limits>
#include <thread>

using namespace kestrova;
using namespace kestrova::testing;
using receiver_edition::KestrovaReceiverAudioProcessor;

namespace
{
// Two edition receivers in one process with sync on, both playing.
struct SyncPair
{
    SyncPair()
    {
        for (auto* p : { &a, &b })
        {
            p->setRateAndBufferSizeDetails (48000.0, 256);
            p->prepareToPlay (48000.0, 256);
            // Sync goes on before the first block because an instance joins only after it has
            // played since sync was switched on, as the idle processor in
            // NothingWhileRenderingOfflineOrNotPlaying shows.
            setPlain (p->parameters, "sync_enabled", 1.0f);
            play (*p);
        }
    }

    // One silent 256-sample stereo block makes the processor count as playing, and its activity is
    // recorded at once instead of waiting for the timer.
    static void play (KestrovaReceiverAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        p.syncManager.updateActivity(); // what the next timer tick does
    }

    // Reads the block's version counter through a nine-value view of the segment; tests compare it
    // before and after a change to tell whether anything was published.
    int32_t version() const { return common::ParamSyncBlockAccess<9> (segment.data).loadVersion(); }

    KestrovaReceiverAudioProcessor a, b;
    bus::SharedMemorySegment segment { "tovrel17_ParamSyncII_v2", 64 };
};

// Values away from the defaults so each arrival is visible; the order matches the indices
// published in ForeignBlocksAreCheckedBeforeTheyApply, where index 0 is attack, 2 is amount and 8
// is lookahead.
const struct { const char* id; float value; } kNineChanges[] = {
    { "attack", 200.0f },   { "release", 800.0f },    { "amount", 20.0f },     { "threshold", -20.0f }, { "eq_carve", 1.0f },
    { "carve_freq", 500.0f }, { "carve_depth", 6.0f }, { "carve_width", 2.0f }, { "lookahead", 4.0f },
};
} // namespace

TEST (ReceiverEditionSync, PlayingInstancesShareTheNineSettings)
{
    SyncPair s;
    // Without both the segment and the sync group, the expectations below would pass or fail for
    // the wrong reason.
    ASSERT_TRUE (s.a.syncManager.isAttached());
    ASSERT_TRUE (s.a.syncManager.isSyncJoined());
    for (const auto& c : kNineChanges)
        setPlain (s.a.parameters, c.id, c.value);
    // Nothing reaches b until b polls; one poll applies all nine values written by a.
    s.b.syncManager.poll();
    for (const auto& c : kNineChanges)
        EXPECT_NEAR (plain (s.b.parameters, c.id), c.value, 1.0e-3f) << c.id;

    // And back the other way; a's own publish is not re-applied to a.
    setPlain (s.b.parameters, "amount", 7.0f);
    // b's change arrives at a the same way, by a's poll.
    s.a.syncManager.poll();
    EXPECT_NEAR (plain (s.a.parameters, "amount"), 7.0f, 1.0e-3f);
}

TEST (ReceiverEditionSync, ExcludedParametersNeverTravel)
{
    SyncPair s;
    const auto before = s.version();
    setPlain (s.a.parameters, "receiver", 3.0f);
    setPlain (s.a.parameters, "bypass", 1.0f);
    setPlain (s.a.parameters, "meter_source", 1.0f);
    // Changing only excluded parameters leaves the version where it was, so none of them triggered
    // a publish.
    EXPECT_EQ (s.version(), before);

    setPlain (s.a.parameters, "attack", 300.0f); // publishes all nine, none of the excluded
    s.b.syncManager.poll();
    EXPECT_NEAR (plain (s.b.parameters, "attack"), 300.0f, 1.0e-3f);
    // b's bypass and meter source stay at 0, and the receiver is only checked not to have become
    // 3.
    EXPECT_EQ (plain (s.b.parameters, "bypass"), 0.0f);
    EXPECT_EQ (plain (s.b.parameters, "meter_source"), 0.0f);
    EXPECT_NE (plain (s.b.parameters, "receiver"), 3.0f);
}

TEST (ReceiverEditionSync, NothingWhileRenderingOfflineOrNotPlaying)
{
    SyncPair s;
    s.b.setNonRealtime (true);
    // b is prepared again after switching to non-realtime so it takes the offline state before a
    // publishes.
    s.b.prepareToPlay (48000.0, 256);
    setPlain (s.a.parameters, "attack", 250.0f);
    s.b.syncManager.poll();
    // b's attack stays at 70, its earlier value, so the offline receiver applied nothing from a.
    EXPECT_EQ (plain (s.b.parameters, "attack"), 70.0f);

    const auto before = s.version();
    setPlain (s.b.parameters, "release", 900.0f); // an offline receiver does not publish either
    EXPECT_EQ (s.version(), before);

    // A receiver that has not played since sync was switched on publishes nothing.
    KestrovaReceiverAudioProcessor idle;
    // idle never ran processBlock, so switching sync on does not join it, and its change to amount
    // leaves the version unchanged.
    setPlain (idle.parameters, "sync_enabled", 1.0f);
    setPlain (idle.parameters, "amount", 30.0f);
    EXPECT_EQ (s.version(), before);
    EXPECT_FALSE (idle.syncManager.isSyncJoined());
}

TEST (ReceiverEditionSync, ForeignBlocksAreCheckedBeforeTheyApply)
{
    SyncPair s;
    // This view lets the test publish as a foreign writer with id 12345; the last argument of
    // publish is the writer's activity time.
    common::ParamSyncBlockAccess<9> block (s.segment.data);
    const auto now = juce::Time::currentTimeMillis();
    std::array<float, 9> values { 100.0f, 500.0f, 10.0f, -30.0f, 0.0f, 1000.0f, 6.0f, 1.0f, 1.0f };

    // Anything not finite drops the whole block.
    auto poisoned = values;
    // A single NaN drops all nine values, so attack stays at 70 even though index 0 is valid.
    poisoned[3] = std::numeric_limits<float>::quiet_NaN();
    block.publish (12345, poisoned, now, now);
    s.b.syncManager.poll();
    EXPECT_EQ (plain (s.b.parameters, "attack"), 70.0f);

    poisoned = values;
    poisoned[1] = std::numeric_limits<float>::infinity();
    block.publish (12345, poisoned, now, now);
    s.b.syncManager.poll();
    EXPECT_EQ (plain (s.b.parameters, "attack"), 70.0f);

    // Out-of-range values are clamped to each parameter's range.
    auto wild = values;
    // 5000 for attack clamps to 1000, -8 for amount clamps to 0, and 40 for lookahead clamps so
    // getLookaheadMs reports 1000.
    wild[0] = 5000.0f;
    wild[2] = -8.0f;
    wild[8] = 40.0f;
    block.publish (12345, wild, now, now);
    s.b.syncManager.poll();
    EXPECT_EQ (plain (s.b.parameters, "attack"), 1000.0f);
    EXPECT_EQ (plain (s.b.parameters, "amount"), 0.0f);
    EXPECT_EQ (s.b.getLookaheadMs(), 1000);

    // A writer whose activity is more than 2 s away is skipped, and not applied later either.
    block.publish (12345, values, now, now - 10000);
    // Activity 10000 ms before now is past the 2 s window; the second poll shows the skipped block
    // is not kept for later, so attack stays at the clamped 1000.
    s.b.syncManager.poll();
    s.b.syncManager.poll();
    EXPECT_EQ (plain (s.b.parameters, "attack"), 1000.0f);

    // Activity times at the ends of the range are far away, not wrapped round to near.
    for (const auto extreme : { std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() })
    {
        // Each extreme is published with otherwise valid values; attack staying at 1000 shows that
        // neither was treated as recent.
        block.publish (12345, values, now, extreme);
        s.b.syncManager.poll();
        EXPECT_EQ (plain (s.b.parameters, "attack"), 1000.0f) << extreme;
    }

    // Its own identity is never applied.
    block.publish (s.b.syncManager.getWriterId(), values, now, now);
    // The block is fresh and valid but carries b's own writer id, so b ignores it.
    s.b.syncManager.poll();
    EXPECT_EQ (plain (s.b.parameters, "attack"), 1000.0f);
}

TEST (ReceiverEditionSync, SyncSwitchFromAnotherThreadWaitsForTheMessageThread)
{
    KestrovaReceiverAudioProcessor p;
    // The switch is set from a thread other than the message thread, so the manager stays disabled
    // until runPendingMessageThreadWork runs the queued work.
    std::thread automation ([&] { setPlain (p.parameters, "sync_enabled", 1.0f); });
    automation.join();
    EXPECT_FALSE (p.syncManager.isEnabled());
    p.runPendingMessageThreadWork();
    EXPECT_TRUE (p.syncManager.isEnabled());

    // Switching off takes the same queued path.
    std::thread off ([&] { setPlain (p.parameters, "sync_enabled", 0.0f); });
    off.join();
    p.runPendingMessageThreadWork();
    EXPECT_FALSE (p.syncManager.isEnabled());
}

TEST (ReceiverEditionSync, WriterIdsDifferForTheSameTick)
{
    // Equal first arguments with different second arguments give different ids, and even 0 and 0
    // give a non-zero id.
    EXPECT_NE (common::makeSyncWriterId (777u, 1), common::makeSyncWriterId (777u, 2));
    EXPECT_NE (common::makeSyncWriterId (0u, 0), 0);
    KestrovaReceiverAudioProcessor a, b;
    // Two processors built one after the other get different ids.
    EXPECT_NE (a.syncManager.getWriterId(), b.syncManager.getWriterId());
}

TEST (ReceiverEditionProcessor, LookaheadFromAnotherThreadIsAppliedOnTheMessageThread)
{
    KestrovaReceiverAudioProcessor p;
    // Set from a host thread, the lookahead leaves the reported latency at 0 until the message
    // thread runs.
    std::thread host ([&] { setPlain (p.parameters, "lookahead", 3.0f); });
    host.join();
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.runPendingMessageThreadWork();
    // 9600 samples is 200 ms at 48000 Hz.
    EXPECT_EQ (p.getLatencySamples(), 9600); // no blocks yet: reported at once at 48000 Hz
}
