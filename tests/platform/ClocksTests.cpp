/*
 * Checks the platform clock functions against std::chrono. The wall clock must match
 * system_clock's milliseconds since the epoch, and the millisecond counter and high-resolution
 * ticks must advance across a 20 ms sleep. setClockOverrides must swap in all three clocks, and an
 * empty set must bring back the real ones, so the override test ends by restoring them.
 */
#include "platform/Clocks.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace platform = kestrova::platform;

TEST (Clocks, WallClockIsMillisecondsSince1970)
{
    const auto expected = std::chrono::duration_cast<std::chrono::milliseconds> (
                              std::chrono::system_clock::now().time_since_epoch()).count();
    // The one-second margin covers the gap between the two reads and any coarseness in the
    // platform's wall clock; both sides are doubles because EXPECT_NEAR compares doubles.
    EXPECT_NEAR (static_cast<double> (platform::wallClockMs()), static_cast<double> (expected), 1000.0);
}

TEST (Clocks, CountersMoveForwardAtTheirRate)
{
    const auto steadyBefore = std::chrono::steady_clock::now();
    const auto counterBefore = platform::millisecondCounter();
    const auto ticksBefore = platform::highResolutionTicks();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // Taken as a uint32_t difference, the count survives the counter wrapping: before 0xFFFFFFF0
    // and after 0x4 give 20.
    const uint32_t elapsedMs = platform::millisecondCounter() - counterBefore;
    const double elapsedTicksMs = 1000.0 * static_cast<double> (platform::highResolutionTicks() - ticksBefore)
                                  / static_cast<double> (platform::highResolutionTicksPerSecond());
    const auto steadyMs = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - steadyBefore);
    // The lower bound is 19, not 20, so that a reading can fall just before a tick at each end.
    EXPECT_GE (elapsedMs, 19u);
    // Milliseconds, not a finer unit: within what the standard clock saw around it, however long a
    // busy machine made that (plus one tick of a coarse system counter).
    EXPECT_LE (static_cast<int64_t> (elapsedMs), steadyMs.count() + 16);
    EXPECT_GE (elapsedTicksMs, 19.0);
}

TEST (Clocks, OverridesReplaceAndRestoreTheClocks)
{
    // The three overrides are, in order, the wall clock, the millisecond counter and the
    // high-resolution ticks. 0xFFFFFFFF checks that the counter's full 32-bit range passes
    // through.
    platform::setClockOverrides ({ [] { return int64_t { 1234 }; },
                                   [] { return uint32_t { 0xFFFFFFFFu }; },
                                   [] { return int64_t { 99 }; } });
    EXPECT_EQ (platform::wallClockMs(), 1234);
    EXPECT_EQ (platform::millisecondCounter(), 0xFFFFFFFFu);
    EXPECT_EQ (platform::highResolutionTicks(), 99);

    // The empty set must be seen to restore the real wall clock, whose reading is far above the
    // fake 1234.
    platform::setClockOverrides ({});
    EXPECT_GT (platform::wallClockMs(), int64_t { 1600000000000 });
}
