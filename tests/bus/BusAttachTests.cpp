/*
 * Tests attaching to the shared bus object. The first connection to find the object new
 * initialises it and marks it ready. Later connections neither wait nor clear it, and they start
 * each slot's cursor at that slot's current write count, so they skip entries already written. A
 * bus left marked as initialising is used after a wait of about half a second, and an object that
 * is too small leaves the connection unattached. prepareToPlay publishes the rate and resets the
 * connection's own state, racing processes elect one initialiser, and hostPositionFrom turns a
 * host position into an int64 or kUnknownPosition.
 */
#include "tests/bus/BusTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <sys/resource.h>
#endif

using namespace kestrova::bus;
using kestrova::testing::ProbeProcess;

namespace
{
class BusAttachTest : public kestrova::testing::BusTest
{
};

// Whether the calling thread waited for an initialiser since this was made: that wait sleeps 500
// times for 1 ms. Linux counts the thread's own sleeps, which no load changes; elsewhere the time
// taken is held against the least the wait takes.
class InitialiserWaitWatch
{
public:
    bool waited() const
    {
#if defined(__linux__)
        // ru_nvcsw grows by one for each voluntary sleep. Only half the 500 sleeps are required,
        // so the check holds even if some sleeps fail to show as switches.
        return sleeps() - sleepsBefore >= 250;
#else
        // At least the 500 ms that the wait's sleeps take, however loaded the machine is.
        return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (500);
#endif
    }

private:
#if defined(__linux__)
    // RUSAGE_THREAD counts only the calling thread, so sleeps in other threads don't add to the
    // count.
    static long sleeps()
    {
        rusage usage {};
        ::getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }

    long sleepsBefore = sleeps();
#else
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
#endif
};
} // namespace

TEST_F (BusAttachTest, FirstAttacherInitialisesANewBus)
{
    SharedAudioBusConnection connection;
    ASSERT_TRUE (connection.isAttached());
    // This connection found the object new and initialised it.
    EXPECT_TRUE (connection.initialisedByThisConnection);

    auto& bus = layoutOf (connection);
    EXPECT_EQ (bus.header.initState, kBusReady);
    // The four bytes from offset 4 hold the fixed tag written during initialisation.
    EXPECT_EQ (std::memcmp (reinterpret_cast<const char*> (&bus) + 4, "8QRX", 4), 0);

    // Every slot starts with no writes and no published rate. Every ring entry starts with an
    // unknown position and sequence 0.
    for (auto& slot : bus.slots)
    {
        EXPECT_EQ (slot.header.writeCount, 0u);
        EXPECT_EQ (slot.header.sampleRate, 0.0);
        for (auto& entry : slot.entries)
        {
            ASSERT_EQ (entry.hostPosition, kUnknownPosition);
            ASSERT_EQ (entry.sequence, 0u);
        }
    }
    const auto* tableBytes = reinterpret_cast<const uint8_t*> (bus.instanceTable);
    // The whole instance table is zero bytes.
    EXPECT_TRUE (std::all_of (tableBytes, tableBytes + sizeof (bus.instanceTable), [] (uint8_t b) { return b == 0; }));
    EXPECT_EQ (connection.instanceTable(), bus.instanceTable);
    // Slots begin 10304 bytes into the segment and take 8256 bytes each, so slot 3 starts at 10304
    // + 24768 = 35072.
    EXPECT_EQ (reinterpret_cast<uint8_t*> (connection.slot (3)) - connection.segment.data, 10304 + 3 * 8256);
}

TEST_F (BusAttachTest, LaterAttacherNeitherWaitsNorClearsAndIgnoresEarlierEntries)
{
    SharedAudioBusConnection first;
    auto& bus = layoutOf (first);
    // Marks left by the first connection: a write count on slot 5 and an owner in table entry 9.
    bus.slots[5].header.writeCount = 17;
    bus.instanceTable[9].ownerToken = 1234;

    const InitialiserWaitWatch watch;
    SharedAudioBusConnection second;
    EXPECT_FALSE (watch.waited());

    ASSERT_TRUE (second.isAttached());
    EXPECT_FALSE (second.initialisedByThisConnection);
    EXPECT_EQ (bus.instanceTable[9].ownerToken, 1234);
    // The new connection's cursor on slot 5 starts at the count already there, 17, so the earlier
    // writes are never read. Slot 4 was never written, so its cursor starts at 0.
    EXPECT_EQ (second.cursors[5].startCount, 17u);
    EXPECT_EQ (second.cursors[5].lastHead, 17u);
    EXPECT_EQ (second.cursors[4].startCount, 0u);
}

TEST_F (BusAttachTest, BusStuckBeingInitialisedIsUsedAfterAboutHalfASecond)
{
    // An object made without a connection, so nothing initialises it; stuck keeps it alive while
    // the connection attaches.
    auto stuck = rawBus();
    layoutOf (*stuck).header.initState = kBusInitialising;

    const InitialiserWaitWatch watch;
    const auto before = std::chrono::steady_clock::now();
    SharedAudioBusConnection connection;
    const auto waited = std::chrono::steady_clock::now() - before;

    EXPECT_TRUE (connection.isAttached());
    EXPECT_FALSE (connection.initialisedByThisConnection);
    // Two measures of the wait: the wall-clock time and the watch's count of sleeps.
    EXPECT_GE (waited, std::chrono::milliseconds (500));
    EXPECT_TRUE (watch.waited());
    EXPECT_EQ (layoutOf (connection).header.magic, 0u); // nobody initialises it afterwards
}

TEST_F (BusAttachTest, SmallerBusObjectLeavesTheConnectionUnattached)
{
    // A bus object smaller than kBusObjectSize already exists under the bus's name.
    auto smaller = rawBus (kestrova::testing::tooSmallFor (kBusObjectSize));
    SharedAudioBusConnection connection;
    EXPECT_FALSE (connection.isAttached());
    // Every pointer into the bus stays null, so the calls below must do nothing on an unattached
    // connection.
    EXPECT_EQ (connection.header, nullptr);
    EXPECT_EQ (connection.slot (0), nullptr);
    EXPECT_EQ (connection.instanceTable(), nullptr);
    connection.writeSampleRate (48000.0); // does nothing, harmlessly
    connection.prepareToPlay (48000.0);
}

TEST_F (BusAttachTest, PrepareWritesTheRateEverywhereAndForgetsWhatWasWritten)
{
    SharedAudioBusConnection connection;
    auto& bus = layoutOf (connection);
    bus.slots[2].header.writeCount = 40;
    connection.maxBlockSize = 512;
    connection.lookaheadSamples = 4800;
    // The slots still hold the rate 0 from initialisation.
    EXPECT_TRUE (connection.sampleRateDiffersFrom (44100.0));

    connection.prepareToPlay (44100.0);
    for (auto& slot : bus.slots)
        EXPECT_EQ (slot.header.sampleRate, 44100.0);
    // Slot 2's cursor restarts at its current write count, 40, so entries written before the
    // prepare are not read.
    EXPECT_EQ (connection.cursors[2].startCount, 40u);
    // Block size and lookahead return to 0 until they are set again.
    EXPECT_EQ (connection.maxBlockSize, 0);
    EXPECT_EQ (connection.lookaheadSamples, 0);

    struct Case { double published, own; bool differs; };
    // The cases vary slot 0's published rate. NaN on either side counts as differing, since NaN
    // equals nothing, itself included.
    for (const auto& c : { Case { 44100.0, 44100.0, false }, Case { 44100.0, 48000.0, true },
                           Case { std::nan (""), 48000.0, true }, Case { 48000.0, std::nan (""), true } })
    {
        bus.slots[0].header.sampleRate = c.published;
        EXPECT_EQ (connection.sampleRateDiffersFrom (c.own), c.differs) << c.published << " " << c.own;
    }
}

TEST_F (BusAttachTest, EightProcessesRacingOnANewBusElectOneInitialiser)
{
    std::vector<std::unique_ptr<ProbeProcess>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back (std::make_unique<ProbeProcess>());
    // Each process answers ping first, so all eight are running before any of them attaches.
    for (auto& probe : probes)
        ASSERT_EQ (probe->ask ("ping"), "pong");

    // Every attach request goes out before any answer is read, so the attaches overlap.
    for (auto& probe : probes)
        probe->send ("attach");

    int initialisers = 0;
    for (auto& probe : probes)
    {
        const auto answer = probe->receive();
        ASSERT_TRUE (answer == "attached 1" || answer == "attached 0") << answer;
        initialisers += answer == "attached 1" ? 1 : 0;
    }
    // Exactly one process reports attached 1: the initialiser.
    EXPECT_EQ (initialisers, 1);

    // A connection made after the race finds the bus ready and does no initialising.
    SharedAudioBusConnection here;
    EXPECT_FALSE (here.initialisedByThisConnection);
    EXPECT_EQ (layoutOf (here).header.initState, kBusReady);
}

TEST (HostPosition, FromSamplesElseRoundedSecondsElseUnknown)
{
    // 2^63, the first whole double above int64's maximum.
    constexpr double twoTo63 = 9223372036854775808.0;
    struct Case { std::optional<int64_t> samples; std::optional<double> seconds; double rate; int64_t expected; };
    // A sample position wins over seconds. Seconds are multiplied by the rate and rounded, so 2.5
    // s at 48000 gives 120000. A rate that is zero, negative or NaN gives kUnknownPosition, and so
    // does a product that is not finite or does not fit in int64.
    const Case cases[] = {
        { 123456, std::nullopt, 48000.0, 123456 },
        { 123456, 9.0, 48000.0, 123456 },
        { std::nullopt, 2.5, 48000.0, 120000 },
        { std::nullopt, 2.5, 0.0, kUnknownPosition },
        { std::nullopt, 2.5, -48000.0, kUnknownPosition },
        { std::nullopt, 2.5, std::nan (""), kUnknownPosition },
        { std::nullopt, std::nullopt, 48000.0, kUnknownPosition },
        // halves go to the even neighbour
        { std::nullopt, 2.5, 1.0, 2 },
        { std::nullopt, 3.5, 1.0, 4 },
        { std::nullopt, -2.5, 1.0, -2 },
        { std::nullopt, -1.0, 48000.0, -48000 },
        // positions that are no number or do not fit in int64
        { std::nullopt, std::nan (""), 48000.0, kUnknownPosition },
        { std::nullopt, HUGE_VAL, 48000.0, kUnknownPosition },
        { std::nullopt, -HUGE_VAL, 48000.0, kUnknownPosition },
        { std::nullopt, 1.0e300, 48000.0, kUnknownPosition },
        { std::nullopt, twoTo63, 1.0, kUnknownPosition },
        { std::nullopt, 9223372036854774784.0, 1.0, 9223372036854774784 }, // largest double below 2^63
        { std::nullopt, -twoTo63 - 4096.0, 1.0, kUnknownPosition },
    };
    for (const auto& c : cases)
        EXPECT_EQ (hostPositionFrom (c.samples, c.seconds, c.rate), c.expected)
            << (c.seconds ? *c.seconds : -1.0) << " s at " << c.rate;
}
