/*
 * Tests the instance table shared through the bus. Each InstanceTableClient claims an entry on a
 * tick only after it has processed audio. The entry records the client's kind, its lookahead and
 * the start and last block of its current run, and a heartbeat refreshed on ticks; the client
 * gives the entry up after a silence that depends on its kind. A fake clock installed through
 * setClockOverrides is moved by processAt and tickAt before each notifyProcessed or maintain call,
 * so every stamp is exact. Later tests cover overlap of runs, whether a receiver's sends use its
 * lookahead, which lookahead a send follows, and the free functions for instance tokens and
 * process stamps.
 */
#include "bus/InstanceTable.h"
#include "bus/ProcessStamp.h"
#include "platform/Clocks.h"
#include "tests/bus/BusTestSupport.h"

#include <set>

using namespace kestrova::bus;

namespace
{
// Read by the clock override on each call, and set by processAt and tickAt.
std::atomic<int64_t> fakeNow { 0 };

constexpr int64_t kT0 = 1'700'000'000'000; // a plausible wall-clock time in ms

class InstanceTableTest : public kestrova::testing::BusTest
{
protected:
    InstanceTableTest()
    {
        fakeNow = kT0;
        // Every clock read by the code under test returns fakeNow until the destructor clears the
        // override.
        kestrova::platform::setClockOverrides ({ [] { return fakeNow.load(); } });
    }

    ~InstanceTableTest() override { kestrova::platform::setClockOverrides ({}); }

    InstanceTableEntry* table() { return bus.instanceTable(); }

    void configure (InstanceTableClient& client, int32_t kind, int32_t lookahead = 0)
    {
        client.configure (table(), kind, lookahead);
    }

    static void processAt (InstanceTableClient& client, int64_t t)
    {
        fakeNow = t;
        client.notifyProcessed();
    }

    static void tickAt (InstanceTableClient& client, int64_t t)
    {
        fakeNow = t;
        client.maintain();
    }

    /** A client that has played from start to end (blocks every 100 ms) and holds an entry. */
    void play (InstanceTableClient& client, int64_t start, int64_t end)
    {
        // Blocks 100 ms apart stay within one run. The extra block at end covers a span that is
        // not a multiple of 100, and the tick then claims or refreshes the entry.
        for (int64_t t = start; t <= end; t += 100)
            processAt (client, t);
        processAt (client, end);
        tickAt (client, end);
    }

    /** Every entry owned by someone else, all seen at the given time. */
    void fillTable (int64_t lastSeen)
    {
        for (int i = 0; i < kInstanceTableEntries; ++i)
        {
            // Nonzero owner tokens mark each entry as taken.
            table()[i].ownerToken = 1000 + i;
            table()[i].kind = kSendInstance;
            table()[i].lastProcessMs = lastSeen;
            table()[i].lastHeartbeatMs = lastSeen;
        }
    }

    SharedAudioBusConnection bus;
};
} // namespace

TEST_F (InstanceTableTest, NoEntryUntilAudioWasProcessed)
{
    InstanceTableClient client;
    configure (client, kReceiverInstance, 200);
    // The token is drawn at configure and is nonzero, though no entry is claimed.
    EXPECT_NE (client.instanceToken, 0);
    for (int tick = 0; tick < 20; ++tick)
        tickAt (client, kT0 + tick * 1000);
    EXPECT_EQ (client.entryIndex, -1);
    EXPECT_EQ (table()[0].ownerToken, 0);
}

TEST_F (InstanceTableTest, FirstBlockAndTickClaimTheFirstFreeEntry)
{
    InstanceTableClient client;
    configure (client, kReceiverInstance, 200);
    processAt (client, kT0);
    // The heartbeat takes the tick's time, while the run start and last process take the block's
    // time.
    tickAt (client, kT0 + 300);

    ASSERT_EQ (client.entryIndex, 0);
    const auto& entry = table()[0];
    EXPECT_EQ (entry.ownerToken, client.instanceToken);
    EXPECT_EQ (entry.kind, kReceiverInstance);
    EXPECT_EQ (entry.lookaheadMs, 200);
    EXPECT_EQ (entry.runStartMs, kT0);
    EXPECT_EQ (entry.lastProcessMs, kT0);
    EXPECT_EQ (entry.lastHeartbeatMs, kT0 + 300);

    InstanceTableClient second;
    configure (second, kSendInstance);
    processAt (second, kT0 + 400);
    tickAt (second, kT0 + 400);
    EXPECT_EQ (second.entryIndex, 1);
}

TEST_F (InstanceTableTest, APauseOfMoreThan250MsStartsANewRun)
{
    InstanceTableClient client;
    configure (client, kSendInstance);
    processAt (client, kT0);
    tickAt (client, kT0);

    struct Step { int64_t at, expectedRunStart; };
    // Gaps of 200, 250, 251 and 250 ms. Exactly 250 stays in the run, and 251 starts a new run at
    // that block. A block updates the entry without waiting for a tick.
    for (const auto& step : { Step { kT0 + 200, kT0 }, Step { kT0 + 450, kT0 }, Step { kT0 + 701, kT0 + 701 },
                              Step { kT0 + 951, kT0 + 701 } })
    {
        processAt (client, step.at);
        EXPECT_EQ (client.runStartMs, step.expectedRunStart) << step.at - kT0;
        EXPECT_EQ (table()[0].runStartMs, step.expectedRunStart);
        EXPECT_EQ (table()[0].lastProcessMs, step.at);
    }
}

TEST_F (InstanceTableTest, SilentInstancesGiveUpTheirEntryAfterTheirKindsLimit)
{
    struct Case { int32_t kind; int64_t silence; bool kept; };
    // Silence is counted from the last block: a send keeps its entry through 600000 ms, and a
    // receiver through 900000 ms.
    for (const auto& c : { Case { kSendInstance, 600000, true }, Case { kSendInstance, 600001, false },
                           Case { kReceiverInstance, 600001, true }, Case { kReceiverInstance, 900000, true },
                           Case { kReceiverInstance, 900001, false } })
    {
        // The client is destroyed at the end of each iteration, which releases entry 0 for the
        // next case.
        InstanceTableClient client;
        configure (client, c.kind, 100);
        processAt (client, kT0);
        tickAt (client, kT0);
        ASSERT_EQ (client.entryIndex, 0);

        tickAt (client, kT0 + c.silence);
        EXPECT_EQ (client.heldEntryIndex() == 0, c.kept) << c.kind << " " << c.silence;
        if (c.kept)
        {
            EXPECT_EQ (table()[0].lastHeartbeatMs, kT0 + c.silence); // refreshed by the tick
        }
        if (! c.kept)
        {
            const auto& entry = table()[0];
            EXPECT_EQ (client.entryIndex, -1);
            EXPECT_EQ (entry.ownerToken, 0);
            EXPECT_EQ (entry.kind, 0);
            EXPECT_EQ (entry.lookaheadMs, 0);
            EXPECT_EQ (entry.runStartMs, 0);
            EXPECT_EQ (entry.lastProcessMs, 0);
            EXPECT_EQ (entry.lastHeartbeatMs, kT0); // kept

            // Idle: no claim until audio resumes.
            tickAt (client, kT0 + c.silence + 1000);
            EXPECT_EQ (client.entryIndex, -1);
            // Only after a new block does a tick claim again, and entry 0 is the first free one.
            processAt (client, kT0 + c.silence + 2000);
            tickAt (client, kT0 + c.silence + 2000);
            EXPECT_EQ (client.entryIndex, 0);
        }
    }
}

TEST_F (InstanceTableTest, FullTableTakesOverTheEntrySilentTheLongest)
{
    const int64_t now = kT0 + 1'000'000;
    struct Case { std::vector<std::pair<int, int64_t>> silent; int expectedVictim; };
    // An entry is silent only past 60000 ms. The longest silence is taken over, ties go to the
    // lowest index, and with none silent the client keeps retrying.
    const Case cases[] = {
        { { { 10, 61000 }, { 20, 70000 } }, 20 },
        { { { 30, 70000 }, { 20, 70000 } }, 20 }, // equal: the lowest index
        { { { 5, 60000 } }, -1 },                 // exactly 60 s is not yet silent
        { {}, -1 },
    };
    for (const auto& c : cases)
    {
        fillTable (now - 1000);
        // Both stamps move together, so the later of the two gives the silence.
        for (const auto& [index, silence] : c.silent)
            table()[index].lastHeartbeatMs = table()[index].lastProcessMs = now - silence;

        InstanceTableClient client;
        configure (client, kReceiverInstance, 50);
        processAt (client, now);
        tickAt (client, now);
        EXPECT_EQ (client.entryIndex, c.expectedVictim);
        EXPECT_EQ (client.retrying, c.expectedVictim < 0);
        if (c.expectedVictim >= 0)
        {
            EXPECT_EQ (table()[c.expectedVictim].ownerToken, client.instanceToken);
            EXPECT_EQ (table()[c.expectedVictim].kind, kReceiverInstance);
            EXPECT_EQ (table()[c.expectedVictim].lastHeartbeatMs, now);
        }
        client.entryIndex = -1; // leave the table to the next case as it is
    }
}

TEST_F (InstanceTableTest, LastSignOfLifeIsTheLaterOfProcessAndHeartbeat)
{
    const int64_t now = kT0 + 1'000'000;
    fillTable (now - 1000);
    // Entry 7's later stamp is 100 ms old, so it is not silent. Entry 9's later stamp is 65000 ms
    // old, over 60000, so it is taken.
    table()[7].lastProcessMs = now - 90000;
    table()[7].lastHeartbeatMs = now - 100; // still ticking: not silent
    table()[9].lastProcessMs = now - 80000;
    table()[9].lastHeartbeatMs = now - 65000;

    InstanceTableClient client;
    configure (client, kSendInstance);
    processAt (client, now);
    tickAt (client, now);
    EXPECT_EQ (client.entryIndex, 9);
}

TEST_F (InstanceTableTest, TableFullRetriesUntilAnEntryFrees)
{
    fillTable (kT0);
    InstanceTableClient client;
    configure (client, kSendInstance);
    processAt (client, kT0);
    tickAt (client, kT0);
    tickAt (client, kT0 + 100);
    EXPECT_TRUE (client.retrying);
    EXPECT_EQ (client.entryIndex, -1);

    // Freeing one entry by hand lets the next block and tick claim it and clear retrying.
    table()[42].ownerToken = 0;
    processAt (client, kT0 + 200);
    tickAt (client, kT0 + 200);
    EXPECT_EQ (client.entryIndex, 42);
    EXPECT_FALSE (client.retrying);
}

TEST_F (InstanceTableTest, InstanceTakenOverStopsWritingAndClaimsAnotherEntry)
{
    InstanceTableClient client;
    configure (client, kSendInstance);
    processAt (client, kT0);
    tickAt (client, kT0);
    ASSERT_EQ (client.entryIndex, 0);

    table()[0].ownerToken = 777; // another instance took it over
    // A stamp the client would overwrite if it still wrote to entry 0.
    table()[0].lastProcessMs = 5;
    // The block finds a foreign owner and leaves entry 0 untouched.
    processAt (client, kT0 + 100);
    EXPECT_EQ (table()[0].lastProcessMs, 5);

    // The tick notices the loss and claims entry 1, the first free one, leaving 777's entry as it
    // is.
    tickAt (client, kT0 + 100);
    EXPECT_EQ (client.entryIndex, 1);
    EXPECT_EQ (table()[0].ownerToken, 777);

    client.release();
    EXPECT_EQ (table()[0].ownerToken, 777); // never frees what is not its own
}

TEST_F (InstanceTableTest, DestructionAndReconfigurationReleaseTheEntry)
{
    {
        InstanceTableClient client;
        configure (client, kSendInstance);
        processAt (client, kT0);
        tickAt (client, kT0);
        ASSERT_EQ (table()[0].ownerToken, client.instanceToken);

        const auto token = client.instanceToken;
        // Reconfiguring frees the entry but keeps the token.
        configure (client, kSendInstance);
        EXPECT_EQ (table()[0].ownerToken, 0);
        EXPECT_EQ (client.instanceToken, token); // drawn once

        // A tick 10 ms after the last block claims again without a new block.
        tickAt (client, kT0 + 10);
        ASSERT_EQ (table()[0].ownerToken, client.instanceToken);
    }
    // Leaving the scope destroys the client, which frees the entry.
    EXPECT_EQ (table()[0].ownerToken, 0);
}

TEST_F (InstanceTableTest, LookaheadIsClampedAndMirrored)
{
    InstanceTableClient client;
    // 5000 is clamped to 1000 at configure.
    configure (client, kReceiverInstance, 5000);
    EXPECT_EQ (client.lookaheadMs, 1000);
    processAt (client, kT0);
    tickAt (client, kT0);

    struct Case { int32_t set, stored; };
    // Each value is clamped to 0 .. 1000 and copied into the held entry.
    for (const auto& c : { Case { 200, 200 }, Case { -5, 0 }, Case { 1001, 1000 }, Case { 1000, 1000 } })
    {
        client.setLookaheadMs (c.set);
        EXPECT_EQ (client.lookaheadMs, c.stored);
        EXPECT_EQ (table()[0].lookaheadMs, c.stored);
    }
}

TEST_F (InstanceTableTest, UnattachedClientDoesNothing)
{
    InstanceTableClient client;
    // With a null table, no entry is ever claimed.
    client.configure (nullptr, kReceiverInstance, 200);
    processAt (client, kT0);
    tickAt (client, kT0);
    client.setLookaheadMs (100);
    EXPECT_EQ (client.entryIndex, -1);

    int32_t matched = -1;
    // With lookahead 200 and no verdict yet (matched -1) the result is false. A stored verdict
    // equal to the lookahead, or a lookahead of 0, gives true, and there is no lookahead to
    // follow.
    EXPECT_FALSE (isLookaheadMatched (client, 200, matched));
    matched = 200;
    EXPECT_TRUE (isLookaheadMatched (client, 200, matched));
    EXPECT_TRUE (isLookaheadMatched (client, 0, matched));
    EXPECT_EQ (followReceiverLookahead (client, false, 200), std::nullopt);
}

TEST_F (InstanceTableTest, RunsOverlapWithHalfASecondOfSlack)
{
    InstanceTableClient client;
    configure (client, kReceiverInstance);
    // The run lasts from 1000 to 1400 ms after kT0, since gaps of 200 ms stay in one run.
    processAt (client, kT0 + 1000);
    processAt (client, kT0 + 1200);
    processAt (client, kT0 + 1400);

    struct Case { int64_t runStart, lastProcess; bool overlaps; };
    // Another run overlaps when it starts no later than 500 ms after this run's last block and
    // ends no earlier than 500 ms before this run's start. A run start of 0 means no run.
    for (const auto& c : { Case { kT0 + 1900, kT0 + 3000, true }, Case { kT0 + 1901, kT0 + 3000, false },
                           Case { kT0 + 100, kT0 + 500, true }, Case { kT0 + 100, kT0 + 499, false },
                           Case { kT0 + 1100, kT0 + 1300, true }, Case { 0, kT0 + 1200, false } })
    {
        InstanceTableEntry other {};
        other.runStartMs = c.runStart;
        other.lastProcessMs = c.lastProcess;
        EXPECT_EQ (runsOverlap (client, other), c.overlaps) << c.runStart - kT0 << " " << c.lastProcess - kT0;
    }

    // A last block at the int64 maximum must still count as overlapping, so the comparison cannot
    // wrap there.
    InstanceTableEntry extreme {};
    extreme.runStartMs = kT0;
    extreme.lastProcessMs = std::numeric_limits<int64_t>::max();
    EXPECT_TRUE (runsOverlap (client, extreme));
}

TEST_F (InstanceTableTest, ReceiverSeesWhetherItsSendsFollowItsLookahead)
{
    InstanceTableClient receiver, send;
    configure (receiver, kReceiverInstance, 200);
    configure (send, kSendInstance, 0);
    int32_t matched = -1;

    EXPECT_TRUE (isLookaheadMatched (receiver, 0, matched)); // lookahead off

    play (receiver, kT0, kT0 + 2000);
    play (send, kT0, kT0 + 2000);
    // The send overlaps the receiver with 100, below the receiver's 200, so it is not matched and
    // matched keeps -1.
    send.setLookaheadMs (100);
    EXPECT_FALSE (isLookaheadMatched (receiver, 200, matched));
    EXPECT_EQ (matched, -1);

    // At 200 the verdict is matched, and 200 is stored in matched.
    send.setLookaheadMs (200);
    EXPECT_TRUE (isLookaheadMatched (receiver, 200, matched));
    EXPECT_EQ (matched, 200);

    // The send stops; the receiver plays on with 500: no send in sight, so the last verdict holds
    // only for the lookahead it was reached for.
    play (receiver, kT0 + 10000, kT0 + 12000);
    // The receiver's new run starts at kT0 + 10000, far more than 500 ms after the send's last
    // block at kT0 + 2000, so no send overlaps it.
    receiver.setLookaheadMs (500);
    EXPECT_FALSE (isLookaheadMatched (receiver, 500, matched));
    EXPECT_TRUE (isLookaheadMatched (receiver, 200, matched));

    // The send plays again inside the receiver's new run, now at 500.
    play (send, kT0 + 11000, kT0 + 12000);
    send.setLookaheadMs (500);
    EXPECT_TRUE (isLookaheadMatched (receiver, 500, matched));
    EXPECT_EQ (matched, 500);
}

TEST_F (InstanceTableTest, ReceiverWithoutARunIsNotMatched)
{
    InstanceTableClient receiver;
    configure (receiver, kReceiverInstance, 200);
    play (receiver, kT0, kT0 + 100);
    // Clearing the run start leaves the receiver without a run, so it is not matched even with a
    // stored verdict equal to its lookahead.
    receiver.runStartMs = 0;
    int32_t matched = 200;
    EXPECT_FALSE (isLookaheadMatched (receiver, 200, matched));
}

TEST_F (InstanceTableTest, SendFollowsTheLargestLookaheadOfTheReceiversItPlayedWith)
{
    InstanceTableClient send, receiverA, receiverB, farAway;
    configure (send, kSendInstance);
    configure (receiverA, kReceiverInstance, 100);
    configure (receiverB, kReceiverInstance, 500);
    configure (farAway, kReceiverInstance, 1000);

    // The send's run, 500 to 2500 ms, overlaps A (100) and B (500). It does not overlap farAway
    // (1000), which starts 47500 ms after the send's last block.
    play (receiverA, kT0, kT0 + 3000);
    play (receiverB, kT0 + 1000, kT0 + 2000);
    play (farAway, kT0 + 50000, kT0 + 51000);
    play (send, kT0 + 500, kT0 + 2500);

    EXPECT_EQ (followReceiverLookahead (send, true, 0), std::nullopt); // never while processing
    // A target comes only when not processing and when it differs from the current lookahead.
    EXPECT_EQ (followReceiverLookahead (send, false, 0), 500);
    EXPECT_EQ (followReceiverLookahead (send, false, 500), std::nullopt); // already there
}

TEST_F (InstanceTableTest, SendAloneReturnsToZeroOnlyAfterALongEnoughRun)
{
    struct Case { int64_t runLength; std::optional<int32_t> target; };
    // A lone send's run of 1500 or 2000 ms returns it to 0, while 1400 or 1000 ms leaves it as it
    // is.
    for (const auto& c : { Case { 2000, 0 }, Case { 1500, 0 }, Case { 1400, std::nullopt }, Case { 1000, std::nullopt } })
    {
        InstanceTableClient send;
        configure (send, kSendInstance, 500);
        const int64_t start = kT0 + 100000;
        play (send, start, start + c.runLength);
        EXPECT_EQ (followReceiverLookahead (send, false, 500), c.target) << c.runLength;
        // Frees the entry before the next case.
        send.release();
    }
}

TEST_F (InstanceTableTest, FollowedLookaheadNeverExceedsTheLimit)
{
    InstanceTableClient send, receiver;
    configure (send, kSendInstance);
    configure (receiver, kReceiverInstance, 100);
    play (receiver, kT0, kT0 + 1000);
    play (send, kT0, kT0 + 1000);
    // A lookahead read from the table is clamped to the 1000 ms limit.
    table()[receiver.entryIndex].lookaheadMs = 5000; // written by something else
    EXPECT_EQ (followReceiverLookahead (send, false, 0), 1000);
}

TEST_F (InstanceTableTest, EntriesOfOwnersSilentForMoreThanAMinuteNoLongerCount)
{
    // A send and a receiver play one run that never ends, as in a host that processes while
    // stopped; a receiver at 1000 ms and a send at 0 joined that run, their owners quiet since.
    const int64_t now = kT0 + 200000;
    InstanceTableClient send, receiver;
    configure (send, kSendInstance, 500);
    configure (receiver, kReceiverInstance, 200);
    // Blocks 100 ms apart through 200 s keep both clients in one run from kT0, so the quiet
    // entries' run from kT0 + 1000 overlaps it.
    play (send, kT0, now);
    play (receiver, kT0, now);

    const auto writeQuiet = [this] (int index, int32_t kind, int32_t lookahead, int64_t lastProcess, int64_t lastHeartbeat)
    {
        auto& entry = table()[index];
        // Entries 100 and 101 get made-up owners, with kind and run written as an owner would
        // write them.
        entry.ownerToken = 5000 + index;
        entry.kind = kind;
        entry.lookaheadMs = lookahead;
        entry.runStartMs = kT0 + 1000;
        entry.lastProcessMs = lastProcess;
        entry.lastHeartbeatMs = lastHeartbeat;
    };

    constexpr auto earliest = std::numeric_limits<int64_t>::min(), latest = std::numeric_limits<int64_t>::max();
    struct Case { const char* owner; int64_t lastProcess, lastHeartbeat; bool counts; };
    // An entry counts while its later stamp is at most 60000 ms old. Stamps in the future count,
    // even the int64 maximum, while the int64 minimum does not.
    const Case cases[] = {
        { "killed", now - 60001, now - 60001, false },
        { "killed long ago", now - 150000, now - 150000, false },
        { "silent exactly the limit", now - 60000, now - 60000, true },
        { "idle, its timer running", now - 150000, now - 500, true },
        { "processing, its timer stalled", now - 100, now - 150000, true },
        { "stamped in the future", now + 1000000, now + 1000000, true },
        { "stamped at the clock's end", latest, latest, true },
        { "stamped at the clock's start", earliest, earliest, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.owner);
        writeQuiet (100, kReceiverInstance, 1000, c.lastProcess, c.lastHeartbeat);
        writeQuiet (101, kSendInstance, 0, c.lastProcess, c.lastHeartbeat);

        // The send follows the largest overlapping receiver lookahead: 1000 from the quiet
        // receiver, or else 200 from the live one.
        EXPECT_EQ (followReceiverLookahead (send, false, 500), c.counts ? 1000 : 200);
        // For the receiver, the live send's 500 does not enter the result: it gets 1000 from the
        // quiet receiver, or 0 when no other receiver counts.
        EXPECT_EQ (followReceiverLookahead (receiver, false, 500), c.counts ? 1000 : 0); // the others' lookahead
        int32_t matched = -1;
        // The live send at 500 is enough for a receiver at 200; once the quiet entries count, the
        // receiver is unmatched.
        EXPECT_EQ (isLookaheadMatched (receiver, 200, matched), ! c.counts); // the quiet send is at 0
    }
}

TEST (InstanceToken, NeverZeroAndDistinct)
{
    std::set<int64_t> tokens;
    int objects[64];
    // The 64 distinct addresses must yield 64 distinct tokens, none of them zero.
    for (auto& object : objects)
        tokens.insert (drawInstanceToken (&object));
    EXPECT_EQ (tokens.size(), 64u);
    EXPECT_EQ (tokens.count (0), 0u);
}

TEST (ProcessStamp, CountsAsProcessingForLessThan250Ms)
{
    // A time of 0 becomes stamp 1, and a stamp of 0 is never recent, as the first case below shows
    // at 100 ms.
    EXPECT_EQ (processStampFrom (0), 1u);
    EXPECT_EQ (processStampFrom (1), 1u);
    EXPECT_EQ (processStampFrom (2), 2u);

    struct Case { uint32_t stamp, now; bool recent; };
    // Differences wrap as unsigned 32-bit values: 0xFFFFFFF0 to 0x10 is 32 ms and recent,
    // 0xFFFFFF00 to 0x10 is 272 ms and not. A gap of exactly 250 ms is already too old.
    for (const auto& c : { Case { 0, 100, false }, Case { 1000, 1249, true }, Case { 1000, 1250, false },
                           Case { 0xFFFFFFF0u, 0x10, true }, Case { 0xFFFFFF00u, 0x10, false }, Case { 1000, 1000, true } })
        EXPECT_EQ (processedRecently (c.stamp, c.now), c.recent) << c.stamp << " " << c.now;
}
