/*
 * Tests the shared-bus peak ring. A sender connection writes entries into numbered slots of 256
 * entries each. A receiver connection, through readSidechainPeaks, combines the peaks of entries
 * whose host positions fall in a window around its own position, or falls back to the newest
 * complete entry when positions are unknown. Write number w lands at index w % 256 and is complete
 * when its sequence is 2w + 2, while an odd sequence marks a write in progress. Looped cases call
 * prepareToPlay on the receiver first, because it makes the reader ignore earlier writes and
 * resets the block-size tolerance.
 */
#include "bus/BusRing.h"
#include "tests/bus/BusTestSupport.h"

#include <cmath>
#include <limits>

using namespace kestrova::bus;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class BusRingTest : public kestrova::testing::BusTest
{
protected:
    void write (int k, int64_t position, float peak0, float peak1 = 0.0f, int32_t numSamples = 512)
    {
        const float peaks[2] = { peak0, peak1 };
        writeRingEntry (*sender.slot (k), position, numSamples, peaks);
    }

    /** Reads slot k alone through the receiver's full block step. */
    std::array<float, 2> readSlot (int k, int64_t position, int32_t blockSize = 512, int channels = 2)
    {
        // Only slot k is selected, so no other slot's entries mix into the result.
        SlotMask mask {};
        mask[static_cast<std::size_t> (k)] = true;
        // Starts at -1 so a channel the read leaves untouched stays visible, as with the mono
        // reader below.
        float out[2] = { -1.0f, -1.0f };
        readSidechainPeaks (receiver, out, channels, mask, position, blockSize);
        return { out[0], out[1] };
    }

    /** Leaves write number n of slot k as a writer that stalled after marking it odd. */
    void stallWriter (int k)
    {
        // Claims the next write number as a writer would and marks its entry odd (2w + 1), with a
        // peak and a position that would otherwise count, but never finishes with 2w + 2, so
        // readers must pass it over.
        auto& slot = *sender.slot (k);
        const uint64_t w = sharedField (slot.header.writeCount).fetch_add (1);
        slot.entries[w % 256].sequence = 2 * w + 1;
        slot.entries[w % 256].peak[0] = 0.75f;
        slot.entries[w % 256].hostPosition = 1000;
    }

    SharedAudioBusConnection sender;
    SharedAudioBusConnection receiver;
};

using Peaks = std::array<float, 2>;
} // namespace

TEST_F (BusRingTest, EveryReceiverNumberHearsEverySendNumber)
{
    for (int r = 0; r < 4; ++r)
    {
        // Receiver number r listens to slots r, r + 4, r + 8 and so on.
        const auto mask = receiverSlotMask (r);
        for (int k = 0; k < kNumSlots; ++k)
            EXPECT_EQ (mask[static_cast<std::size_t> (k)], k % 4 == r) << r << " " << k;
    }

    const float peaks[2] = { 0.5f, 0.25f };
    // Send number 1 writes one entry into each of slots 4 to 7, one slot per receiver number, so
    // each of the four receivers below finds it.
    publishPeaks (sender, 1, 48000, 512, peaks);
    for (int k = 0; k < kNumSlots; ++k)
        EXPECT_EQ (layoutOf (sender).slots[k].header.writeCount, k >= 4 && k <= 7 ? 1u : 0u) << k;

    for (int r = 0; r < 4; ++r)
    {
        float out[2] {};
        readSidechainPeaks (receiver, out, 2, receiverSlotMask (r), 48000, 512);
        EXPECT_EQ ((Peaks { out[0], out[1] }), (Peaks { 0.5f, 0.25f })) << "receiver index " << r;
    }
}

TEST_F (BusRingTest, WriteNumbersWrapAroundTheRing)
{
    for (int i = 0; i < 300; ++i)
        write (0, i, 0.1f);

    // After 300 writes, numbers 256 to 299 have overwritten indices 0 to 43. Index 43 holds number
    // 299 (sequence 2 * 299 + 2 = 600), while index 44 still holds number 44 from the first turn.
    auto& slot = layoutOf (sender).slots[0];
    EXPECT_EQ (slot.header.writeCount, 300u);
    EXPECT_EQ (slot.entries[43].sequence, 600u);
    EXPECT_EQ (slot.entries[43].hostPosition, 299);
    EXPECT_EQ (slot.entries[44].sequence, 2u * 44 + 2);
}

TEST_F (BusRingTest, WindowCombinesEntriesOnBothSidesOfTheRingsWrap)
{
    for (int i = 0; i < 250; ++i)
        write (0, 0, 0.0f);
    // The prepare makes the reader ignore writes 0 to 249, so only the twelve below count.
    receiver.prepareToPlay (48000.0);
    // Write numbers 250 .. 261 straddle the end of the ring (indices 250 .. 255, then 0 .. 5).
    for (int i = 250; i < 262; ++i)
        write (0, 10000 + i, i == 252 ? 0.7f : 0.1f, i == 259 ? 0.6f : 0.1f);
    // The reader at 10256 with blocks of 512 takes all twelve writes; channel 0's maximum comes
    // from write 252 at index 252, channel 1's from write 259 at index 3.
    EXPECT_EQ (readSlot (0, 10256), (Peaks { 0.7f, 0.6f }));
}

TEST_F (BusRingTest, WindowIncludesBothBounds)
{
    // Reader at 48000, lookahead 4800, largest block 512: tolerance 768, window 42432 .. 48768.
    struct Case { int64_t entryPosition; bool counts; };
    // Each case prepares again, so the previous case's entry is ignored and the tolerance comes
    // only from this case's 512-sample block.
    for (const auto& c : { Case { 42432, true }, Case { 42431, false }, Case { 48768, true },
                           Case { 48769, false }, Case { 48000, true } })
    {
        receiver.prepareToPlay (48000.0);
        receiver.lookaheadSamples = 4800;
        write (0, c.entryPosition, 0.5f, 0.5f);
        EXPECT_EQ (readSlot (0, 48000), (Peaks { c.counts ? 0.5f : 0.0f, c.counts ? 0.5f : 0.0f })) << c.entryPosition;
    }
}

TEST_F (BusRingTest, ToleranceFollowsTheLargestBlockSinceThePrepare)
{
    // The entry sits 700 samples after the reader, so it counts only once the tolerance, 1.5 times
    // the largest block, reaches 700.
    write (0, 10000 + 700, 0.5f);
    EXPECT_EQ (readSlot (0, 10000, 256)[0], 0.0f);   // tolerance 384
    EXPECT_EQ (readSlot (0, 10000, 512)[0], 0.5f);   // tolerance 768
    EXPECT_EQ (readSlot (0, 10000, 64)[0], 0.5f);    // still 768
    receiver.prepareToPlay (48000.0);
    // Written again because the prepare made the reader ignore the earlier entry.
    write (0, 10000 + 700, 0.5f);
    EXPECT_EQ (readSlot (0, 10000, 64)[0], 0.0f);    // 96 after the prepare
}

TEST_F (BusRingTest, EntriesInTheWindowCombineByMaximumPerChannel)
{
    write (0, 1000, 0.2f, 0.9f);
    write (0, 1100, 0.5f, 0.1f);
    EXPECT_EQ (readSlot (0, 1000), (Peaks { 0.5f, 0.9f }));

    // A mono reader takes only the first peak.
    EXPECT_EQ (readSlot (0, 1000, 512, 1), (Peaks { 0.5f, -1.0f }));
}

TEST_F (BusRingTest, OlderEntryInTheWindowCountsWhenTheNewestIsOutside)
{
    write (0, 1000, 0.3f);
    // The newest entry is far outside the window; the reader still goes back and finds write 0 at
    // 1000.
    write (0, 900000, 0.8f);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.3f);
}

TEST_F (BusRingTest, EntryBeingWrittenIsPassedOver)
{
    write (0, 1000, 0.3f);
    // Write number 1 is left odd at position 1000 with peak 0.75, which would win if it were read.
    stallWriter (0);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.3f);
    EXPECT_EQ (readSlot (0, kUnknownPosition)[0], 0.3f); // the one before is the newest complete

    // The stalled write number stays odd until the ring comes round again 256 writes later.
    for (int i = 0; i < 256; ++i)
        write (0, 5000 + i, 0.1f);
    // Writes 2 to 257 went round the ring; write 257 at index 1 replaced the stalled entry with a
    // complete one.
    EXPECT_EQ (readSlot (0, 5000)[0], 0.1f);
}

TEST_F (BusRingTest, EntriesOverwrittenByLateWritersNoLongerCount)
{
    // Two writers claim write numbers 0 and 1 and stall before writing anything. A turn of the ring
    // later, numbers 256 and 257 (the window's largest peaks) sit in their entries; the reader has
    // read them once. Then the late writers finish and overwrite both: the next read must pass
    // them over, with the sends' entries in timeline order or not.
    for (const bool inOrder : { true, false })
    {
        receiver.prepareToPlay (48000.0);
        auto& slot = *sender.slot (0);
        // Claims write numbers first and first + 1 for the two stalled writers; nothing is written
        // to their entries yet.
        const uint64_t first = sharedField (slot.header.writeCount).fetch_add (2);
        // Fills write numbers first + 2 to first + 255, all far outside the window, ascending or
        // descending in position depending on inOrder.
        for (int i = 0; i < 254; ++i)
            write (0, inOrder ? i - 1000000 : 900000 - i, 0.3f, 0.3f);
        // These three become write numbers first + 256 to first + 258; the first two land in the
        // stalled writers' entries.
        write (0, 10000, 0.9f, 0.1f);
        write (0, 10100, 0.8f, 0.2f);
        write (0, 10200, 0.5f, 0.5f);

        // Channel 0 is 0.9 from 10000, and channel 1 is 0.5 from 10200.
        EXPECT_EQ (readSlot (0, 10000), (Peaks { 0.9f, 0.5f })) << inOrder;
        for (uint64_t late = first; late < first + 2; ++late)
        {
            auto& entry = slot.entries[late % 256];
            // Completes each late write the normal way, odd then even, but with the sequence of a
            // number one turn older than what the reader already saw there. The entry also gets a
            // peak of 1.0 that must not appear.
            sharedField (entry.sequence).store (2 * late + 1);
            sharedField (entry.hostPosition).store (10000);
            sharedField (entry.peak[0]).store (1.0f);
            sharedField (entry.sequence).store (2 * late + 2);
        }
        // Only 10200 counts; the 1.0 peaks and the 0.1 and 0.2 left in channel 1 of the
        // overwritten entries are all passed over.
        EXPECT_EQ (readSlot (0, 10000), (Peaks { 0.5f, 0.5f })) << inOrder;
    }
}

TEST_F (BusRingTest, FallbackTakesTheNewestPeaksWhileTheHeadMoves)
{
    write (0, 1000, 0.2f);
    write (0, 2000, 0.6f, 0.4f);

    // Without a reader position: the newest complete entry, by nine reads of one head, not ten.
    for (int read = 1; read <= 9; ++read)
        EXPECT_EQ (readSlot (0, kUnknownPosition), (Peaks { 0.6f, 0.4f })) << read;
    // The tenth read of the same head delivers silence, and so does every later one until the head
    // moves.
    EXPECT_EQ (readSlot (0, kUnknownPosition), (Peaks { 0.0f, 0.0f }));
    EXPECT_EQ (readSlot (0, kUnknownPosition), (Peaks { 0.0f, 0.0f }));

    // A new write moves the head, and the fallback delivers again.
    write (0, 3000, 0.7f);
    EXPECT_EQ (readSlot (0, kUnknownPosition)[0], 0.7f);
}

TEST_F (BusRingTest, NewestEntryWithoutPositionChoosesTheFallback)
{
    write (0, 1000, 0.9f);
    // Because the newest entry has no position, the reader uses the fallback even though it has a
    // position of its own: 0.1 alone, not the maximum with 0.9.
    write (0, kUnknownPosition, 0.1f);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.1f);
}

TEST_F (BusRingTest, RepeatCountSaturatesInsteadOfWrapping)
{
    write (0, kUnknownPosition, 0.5f);
    // Pretends the reader has already seen head 1 INT32_MAX times. Further reads must keep the
    // count above the limit rather than wrap it, so they still deliver silence.
    receiver.cursors[0].lastHead = 1;
    receiver.cursors[0].repeatCount = std::numeric_limits<int32_t>::max();
    EXPECT_EQ (readSlot (0, kUnknownPosition)[0], 0.0f);
    EXPECT_EQ (readSlot (0, kUnknownPosition)[0], 0.0f);
    EXPECT_GT (receiver.cursors[0].repeatCount, 8);
}

TEST_F (BusRingTest, ReaderIgnoresWhatWasWrittenBeforeItsPrepare)
{
    write (0, 1000, 0.9f);
    // The earlier write is ignored by the window and by the fallback alike.
    receiver.prepareToPlay (48000.0);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.0f);
    EXPECT_EQ (readSlot (0, kUnknownPosition)[0], 0.0f);

    write (0, 1000, 0.4f);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.4f);
}

TEST_F (BusRingTest, ReaderMoreThanTheRingBehindSeesOnlyTheLast256)
{
    // 300 writes reach a reader that was never prepared (start count 0). The 44 entries of 0.9
    // were overwritten by the last 44 of the 0.1 writes, so no 0.9 is left.
    for (int i = 0; i < 44; ++i)
        write (0, 1000, 0.9f);
    for (int i = 0; i < 256; ++i)
        write (0, 1000, 0.1f);
    EXPECT_EQ (receiver.cursors[0].startCount, 0u);
    EXPECT_EQ (readSlot (0, 1000)[0], 0.1f);
}

TEST_F (BusRingTest, PeaksThatAreNoLevelCountAsZero)
{
    struct Case { float peak0, peak1; int64_t position; Peaks expected; };
    // NaN, infinities and negative peaks read as 0, while a finite peak above 1 is kept.
    const Case cases[] = {
        { kNaN, 0.3f, 1000, { 0.0f, 0.3f } },
        { kInf, -kInf, 1000, { 0.0f, 0.0f } },
        { -0.5f, 2.0f, 1000, { 0.0f, 2.0f } },
        { kNaN, kInf, kUnknownPosition, { 0.0f, 0.0f } },  // the fallback as well
        { -1.0f, 0.25f, kUnknownPosition, { 0.0f, 0.25f } },
    };
    for (const auto& c : cases)
    {
        receiver.prepareToPlay (48000.0);
        write (0, 1000, 0.125f, 0.125f); // an older, usable entry in the window
        write (0, c.position, c.peak0, c.peak1);
        // When the newest position is unknown, the fallback takes that entry alone, so the older
        // 0.125 does not combine with it.
        const float olderInWindow = c.position == kUnknownPosition ? 0.0f : 0.125f;
        const Peaks expected { std::max (c.expected[0], olderInWindow), std::max (c.expected[1], olderInWindow) };
        EXPECT_EQ (readSlot (0, 1000), expected) << c.peak0 << " " << c.peak1;
    }
}

TEST_F (BusRingTest, ExtremePositionsDoNotOverflowTheWindow)
{
    struct Case { int64_t reader, entry; bool counts; };
    // With lookahead 1000000 and tolerance 768, the window is reader - 1000768 to reader + 768. At
    // kMax the upper bound and near the minimum the lower bound fall outside the int64 range, yet
    // both bounds must stay exact.
    for (const auto& c : { Case { kMin + 1, kMin + 1, true }, Case { kMax, kMax, true },
                           Case { kMax, kMax - 1000768, true }, Case { kMax, kMax - 1000769, false },
                           Case { kMin + 1, kMin + 769, true }, Case { kMin + 1, kMin + 770, false } })
    {
        receiver.prepareToPlay (48000.0);
        receiver.lookaheadSamples = 1000000;
        write (0, c.entry, 0.5f);
        EXPECT_EQ (readSlot (0, c.reader)[0], c.counts ? 0.5f : 0.0f) << c.reader << " " << c.entry;
    }
}

TEST (BusRing, UnattachedReaderDeliversSilence)
{
    kestrova::testing::ScopedShmPrefix names;
    // Holds the bus name with an object too small for the bus, so the connection below cannot
    // attach.
    kestrova::platform::NamedSharedMemory smaller ("Local\\QZSharedAudioBus_v8", kestrova::testing::tooSmallFor (kBusObjectSize));
    SharedAudioBusConnection unattached;
    ASSERT_FALSE (unattached.isAttached());

    // Starts at 1 so the read's overwrite with silence is visible.
    float out[2] = { 1.0f, 1.0f };
    readSidechainPeaks (unattached, out, 2, receiverSlotMask (0), 1000, 512);
    EXPECT_EQ ((Peaks { out[0], out[1] }), (Peaks { 0.0f, 0.0f }));
    const float peaks[2] = { 1.0f, 1.0f };
    publishPeaks (unattached, 0, 1000, 512, peaks); // does nothing
}
