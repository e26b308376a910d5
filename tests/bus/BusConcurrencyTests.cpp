/*
 * Stresses one ring slot of the shared bus with writers and readers running at once, both as
 * threads and as separate processes. The tests check that readers accept no inconsistent entry,
 * that each write takes one write number, and that a writer killed mid-write leaves the slot
 * usable. RingPattern writes entries from a writer number and an index, and its reads count the
 * entries they accepted and those they found inconsistent. The last two tests claim instance-table
 * entries from several processes at once.
 */
#include "tests/bus/BusTestSupport.h"
#include "tools/probes/RingPattern.h"

#include <set>
#include <thread>

using namespace kestrova::bus;
using kestrova::probe::RingPattern;
using kestrova::testing::ProbeProcess;

namespace
{
class BusConcurrencyTest : public kestrova::testing::BusTest
{
protected:
    // A connection held for the length of each test; the tests reach slots through it.
    SharedAudioBusConnection bus;
};

// Each writer's minimum number of writes in the thread test.
constexpr int kWritesPerWriter = 20000;
} // namespace

TEST_F (BusConcurrencyTest, ReadersNeverAcceptAMixedEntryWhileWritersShareASlot)
{
    auto& slot = *bus.slot (3);
    // A gate opened once every thread exists, so writers and readers start together.
    std::atomic<bool> go { false };
    // Readers run until this reaches 0.
    std::atomic<int> writersRunning { 3 };
    std::atomic<uint64_t> acceptedSoFar { 0 }, written { 0 };
    std::vector<std::thread> threads;

    // On a loaded machine the readers may start late: writers go on past their quota until the
    // readers have accepted a few entries, so the check never passes on an empty run.
    constexpr uint64_t kMinAccepted = 100;
    for (uint32_t writer = 1; writer <= 3; ++writer)
        threads.emplace_back ([&, writer] {
            while (! go.load())
                std::this_thread::yield();
            uint64_t i = 0;
            // Each writer makes at least the quota. Past it, a writer goes on while readers have
            // accepted fewer than kMinAccepted, but it stops at 100 times the quota whatever
            // happens.
            for (; i < kWritesPerWriter || (acceptedSoFar.load() < kMinAccepted && i < 100 * kWritesPerWriter); ++i)
                RingPattern::write (slot, writer, i);
            // The real count, extra writes included, so the final write-count check holds.
            written += i;
            --writersRunning;
        });

    std::vector<RingPattern::ReadResult> results (3);
    for (auto& result : results)
        threads.emplace_back ([&] {
            while (! go.load())
                std::this_thread::yield();
            // Readers stop once every writer has finished.
            while (writersRunning.load() > 0)
            {
                const auto before = result.accepted;
                RingPattern::readOnce (slot, result);
                // result.accepted is cumulative, so only the entries accepted by this read are
                // added.
                acceptedSoFar += result.accepted - before;
            }
        });

    go = true;

    for (auto& thread : threads)
        thread.join();

    uint64_t accepted = 0;
    for (const auto& result : results)
    {
        EXPECT_EQ (result.inconsistent, 0u);
        accepted += result.accepted;
    }
    EXPECT_GT (accepted, 0u);
    // Each write took exactly one write number: the slot's count equals the writes made by all
    // three threads.
    EXPECT_EQ (slot.header.writeCount, written.load());
}

TEST_F (BusConcurrencyTest, WritersAndReadersInSeparateProcesses)
{
    ProbeProcess writerA, writerB, readerA, readerB;
    for (auto* probe : { &writerA, &writerB, &readerA, &readerB })
        ASSERT_TRUE (probe->ask ("attach").starts_with ("attached"));

    // The readers start before the writers, so they read while the writes happen.
    readerA.send ("ring-read 9 60000");
    readerB.send ("ring-read 9 60000");
    writerA.send ("ring-write 9 1 30000");
    writerB.send ("ring-write 9 2 30000");

    EXPECT_EQ (writerA.receive(), "done");
    EXPECT_EQ (writerB.receive(), "done");
    for (auto* reader : { &readerA, &readerB })
    {
        const auto answer = reader->receive();
        EXPECT_TRUE (answer.starts_with ("ok")) << answer;
        EXPECT_TRUE (answer.ends_with (" 0")) << answer; // no inconsistent entry
    }
    // Both writers' 30000 writes, 60000 write numbers in all.
    EXPECT_EQ (bus.slot (9)->header.writeCount, 60000u);
}

TEST_F (BusConcurrencyTest, WriterKilledMidWriteLeavesReadersWorking)
{
    auto& slot = *bus.slot (2);
    SharedAudioBusConnection reader;
    SlotMask mask {};
    // The reader reads slot 2 only.
    mask[2] = true;
    float out[2] {};

    // A writer killed between its odd and even sequence: its entry is passed over.
    {
        ProbeProcess stalled;
        // Not the initialiser: the fixture's connection had already set the bus up.
        ASSERT_EQ (stalled.ask ("attach"), "attached 0");
        ASSERT_EQ (stalled.ask ("ring-stall 2 4242"), "stalled");
        stalled.kill();
    }
    const float quiet[2] = { 0.25f, 0.25f };
    // A complete entry at 4342 with peaks of 0.25, close to the stalled entry at 4242.
    writeRingEntry (slot, 4342, 512, quiet);
    readSidechainPeaks (reader, out, 2, mask, 4242, 512);
    EXPECT_EQ (out[0], 0.25f); // the stalled entry's 0.75 never counts

    // A writer killed at a random point while a reader is busy.
    {
        ProbeProcess writer;
        ASSERT_EQ (writer.ask ("attach"), "attached 0");
        writer.send ("ring-write-forever 2 7");
        ASSERT_EQ (writer.receive(), "writing");
        // Read while it writes a few thousand entries (after the ones written here before).
        const uint64_t start = sharedField (slot.header.writeCount).load();
        // Both waits give up after 20 s, so a writer that stops making progress fails the check
        // below rather than hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        auto writtenSinceStart = [&] { return sharedField (slot.header.writeCount).load() - start; };
        // Lets the writer make 5000 writes before any reading starts.
        while (writtenSinceStart() < 5000 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        RingPattern::ReadResult result;
        // Reads until another 5000 writes have been made.
        while (writtenSinceStart() < 10000 && std::chrono::steady_clock::now() < deadline)
            RingPattern::readOnce (slot, result);
        EXPECT_GE (writtenSinceStart(), 10000u);
        writer.kill();
        EXPECT_EQ (result.inconsistent, 0u);
    }

    const float peaks[2] = { 0.25f, 0.5f };
    // After the kill, a fresh entry is read back with exactly its peaks, so the slot still works.
    writeRingEntry (slot, 96000, 512, peaks);
    readSidechainPeaks (reader, out, 2, mask, 96000, 512);
    EXPECT_EQ (out[0], 0.25f);
    EXPECT_EQ (out[1], 0.5f);
}

// ---- The instance table across processes ----------------------------------------------------

TEST_F (BusConcurrencyTest, ProcessesClaimDistinctEntriesAndASendFollowsAReceiver)
{
    ProbeProcess receiver, send;
    for (auto* probe : { &receiver, &send })
        ASSERT_EQ (probe->ask ("attach"), "attached 0");

    // The receiver's client is configured with 1 and 200 and the send's with 2 and 0; each then
    // processes once before maintaining.
    ASSERT_EQ (receiver.ask ("client 1 200"), "ok");
    ASSERT_EQ (send.ask ("client 2 0"), "ok");
    for (auto* probe : { &receiver, &send })
        ASSERT_EQ (probe->ask ("process"), "ok");

    // Both maintain at once, and each answer names the table entry it now holds.
    receiver.send ("maintain");
    send.send ("maintain");
    const auto receiverEntry = receiver.receive();
    const auto sendEntry = send.receive();
    EXPECT_TRUE (receiverEntry == "entry 0" || receiverEntry == "entry 1") << receiverEntry;
    EXPECT_TRUE (sendEntry == "entry 0" || sendEntry == "entry 1") << sendEntry;
    // The two processes hold different entries, between them 0 and 1.
    EXPECT_NE (receiverEntry, sendEntry);

    // The receiver first reports 0 and the send, asked with 0, answers 200. After the send posts
    // 200, the receiver reports 1 and the send answers none.
    EXPECT_EQ (receiver.ask ("matched 200"), "0");
    EXPECT_EQ (send.ask ("follow 0"), "200");
    ASSERT_EQ (send.ask ("lookahead 200"), "ok");
    EXPECT_EQ (receiver.ask ("matched 200"), "1");
    EXPECT_EQ (send.ask ("follow 200"), "none");
}

TEST_F (BusConcurrencyTest, ManyProcessesClaimAtOnceWithoutSharingAnEntry)
{
    std::vector<std::unique_ptr<ProbeProcess>> probes;
    // Each probe is attached, configured as a client with 2 and 0, and has processed once before
    // any of them maintains.
    for (int i = 0; i < 6; ++i)
    {
        probes.push_back (std::make_unique<ProbeProcess>());
        ASSERT_EQ (probes.back()->ask ("attach"), "attached 0");
        ASSERT_EQ (probes.back()->ask ("client 2 0"), "ok");
        ASSERT_EQ (probes.back()->ask ("process"), "ok");
    }

    // All maintain requests go out before any answer is read, so the claims overlap.
    for (auto& probe : probes)
        probe->send ("maintain");
    std::set<std::string> entries;
    for (auto& probe : probes)
        entries.insert (probe->receive());

    // Six different answers mean six different entries, and none of the probes answered entry -1.
    EXPECT_EQ (entries.size(), 6u);
    EXPECT_EQ (entries.count ("entry -1"), 0u);
}
