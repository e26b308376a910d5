// A reader keeps a copy of what it already read from a slot; whatever the writers do, every read
// must deliver exactly what the plain walk over the slot delivers at that moment. Seeded random
// histories: sends playing forward, looping and jumping, a second send on its own timeline,
// writers that stall before or after marking their entry and finish a ring's turn later
// (overwriting a newer entry), bursts that wrap the ring, prepares, and readers with and without
// a position.

#include "bus/BusRing.h"
#include "tests/bus/BusTestSupport.h"
#include "tests/bus/PlainSlotWalk.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace kestrova::bus;

namespace
{
// A writer that claimed its write number and stopped, before or after marking the entry odd.
struct StalledWrite
{
    // The write number the writer took from the slot's write count.
    uint64_t number;
    // Taken from the send's position when the writer stalled.
    int64_t position;
    // The peaks it writes when it finally finishes.
    float peaks[2];
};

// Drives one slot through random writer behaviour from a fixed seed, so a failing seed repeats
// exactly.
class RandomHistory
{
public:
    RandomHistory (uint64_t seed, BusSlot& busSlot) : random (seed), slot (busSlot) {}

    // Distributions are made fresh on each call; only the engine carries state from draw to draw.
    bool chance (double p) { return std::bernoulli_distribution (p) (random); }
    int64_t between (int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t> (lo, hi) (random); }

    float peak()
    {
        // NaN, infinity, a negative value, both zeros, a denormal and the largest float, drawn 8%
        // of the time.
        static constexpr float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -0.5f, -0.0f, 0.0f, 1.0e-40f, std::numeric_limits<float>::max() };
        if (chance (0.08))
            return odd[between (0, std::size (odd) - 1)];
        return static_cast<float> (between (0, 8)) / 8.0f; // few values: ties between entries are common
    }

    // An ordinary complete write at the given position, using the current block size.
    void write (int64_t position)
    {
        const float peaks[2] = { peak(), peak() };
        writeRingEntry (slot, position, block, peaks);
    }

    void stall()
    {
        // Takes a write number exactly as a writer does, so later writes skip that number.
        const uint64_t w = sharedField (slot.header.writeCount).fetch_add (1);
        StalledWrite stalled { w, sendPosition, { peak(), peak() } };
        // Half the time it stops before touching the entry; otherwise it first marks the entry odd
        // for number w and sets the position.
        if (chance (0.5))
        {
            auto& entry = slot.entries[w % kRingEntriesPerSlot];
            // An odd sequence, 2w+1, marks write w's entry as in progress.
            sharedField (entry.sequence).store (2 * w + 1);
            sharedField (entry.hostPosition).store (stalled.position);
        }
        stalledWrites.push_back (stalled);
    }

    // A late writer: its entry may by now belong to a newer write number, which it overwrites.
    void finishStalledWrite()
    {
        // Picks any stalled write; the caller makes sure the list is not empty.
        const auto k = static_cast<std::size_t> (between (0, static_cast<int64_t> (stalledWrites.size()) - 1));
        const auto stalled = stalledWrites[k];
        stalledWrites.erase (stalledWrites.begin() + static_cast<std::ptrdiff_t> (k));
        // The same entry as when it stalled. With N entries in the ring, writes w and w+N share an
        // entry, so a newer write may hold it by now.
        auto& entry = slot.entries[stalled.number % kRingEntriesPerSlot];
        sharedField (entry.sequence).store (2 * stalled.number + 1);
        sharedField (entry.hostPosition).store (stalled.position);
        sharedField (entry.numSamples).store (block);
        sharedField (entry.peak[0]).store (stalled.peaks[0]);
        sharedField (entry.peak[1]).store (stalled.peaks[1]);
        // The even sequence 2w+2 marks the entry complete for the old number w, so readers find a
        // complete entry whose number is far behind the head.
        sharedField (entry.sequence).store (2 * stalled.number + 2);
    }

    std::mt19937_64 random;
    BusSlot& slot;
    // The block size of every write; the reader-setting steps change it.
    int32_t block = 512;
    int64_t sendPosition = 0;
    // A second send's timeline, far from the first send's.
    int64_t otherSendPosition = 7'000'000;
    // How far the reader's position trails the send's; a negative lag puts the reader ahead.
    int64_t readerLag = 0;
    std::vector<StalledWrite> stalledWrites;
};

// Compares bit patterns, so NaN, -0.0 and 0.0 are told apart exactly.
uint32_t bitsOf (float value)
{
    return std::bit_cast<uint32_t> (value);
}

using BusRingSamenessTest = kestrova::testing::BusTest;
} // namespace

TEST_F (BusRingSamenessTest, ReaderDeliversWhatThePlainWalkDeliversInRandomHistories)
{
    SharedAudioBusConnection writer, reader;
    auto& slot = *writer.slot (0);
    // The reader's real cursor on slot 0, and a separate cursor for the plain walk.
    SlotCursor& cursor = reader.cursors[0];
    SlotCursor plainCursor;
    // Copies the three fields a read starts from, so both walks begin alike.
    auto startPlainCursorLikeTheReaders = [&] {
        plainCursor.startCount = cursor.startCount;
        plainCursor.lastHead = cursor.lastHead;
        plainCursor.repeatCount = cursor.repeatCount;
    };
    startPlainCursorLikeTheReaders();

    int reads = 0, delivered = 0;
    // 24 seeds of 3000 steps each, all on the same slot and cursors.
    for (uint64_t seed = 1; seed <= 24; ++seed)
    {
        RandomHistory history (seed, slot);
        // The starting tolerance, 768, is 1.5 times the 512-sample block.
        int64_t tolerance = 768, lookahead = 4800;
        for (int step = 0; step < 3000; ++step)
        {
            // Per 1000 steps: 330 writes, 50 writes from the other send, 30 stalls, 30 late
            // finishes, 20 loops, 10 jumps, 15 bursts, 10 reseeds, 3 cursor moves, 22 setting
            // changes and 480 reads. When no write is stalled, a late-finish draw falls through to
            // the loop branch.
            const auto op = history.between (0, 999);
            if (op < 330)
            {
                // 2% of send writes carry no position.
                history.write (history.chance (0.02) ? kUnknownPosition : history.sendPosition);
                history.sendPosition += history.block;
            }
            else if (op < 380)
            {
                history.write (history.otherSendPosition);
                history.otherSendPosition += history.block;
            }
            else if (op < 410)
                history.stall();
            else if (op < 440 && ! history.stalledWrites.empty())
                history.finishStalledWrite();
            else if (op < 460)
                history.sendPosition -= history.between (0, 60'000); // a loop
            else if (op < 470)
                history.sendPosition += history.between (0, 200'000);
            else if (op < 485)
            {
                // A burst of up to 400 writes, each moving the position on by one block.
                for (auto n = history.between (1, 400); n > 0; --n, history.sendPosition += history.block)
                    history.write (history.sendPosition);
            }
            else if (op < 495)
            {
                // The reader starts afresh, and the plain cursor copies its new state.
                reader.reseedCursor (0);
                startPlainCursorLikeTheReaders();
            }
            else if (op < 498)
            {
                const auto head = static_cast<int64_t> (slot.header.writeCount);
                // Both cursors restart up to 300 writes behind the head, never below write 0.
                cursor.startCount = plainCursor.startCount = static_cast<uint64_t> (std::max<int64_t> (0, head - history.between (0, 300)));
            }
            else if (op < 520)
            {
                history.block = static_cast<int32_t> (std::array { 32, 64, 512, 1024 }[static_cast<std::size_t> (history.between (0, 3))]);
                // Tolerance is 0 one time in five; otherwise it is 1.5 blocks, for example 1536
                // for 1024.
                tolerance = history.chance (0.2) ? 0 : 3 * history.block / 2;
                lookahead = std::array<int64_t, 4> { 0, 2400, 4800, 48000 }[static_cast<std::size_t> (history.between (0, 3))];
                // A negative lag puts the reader's position ahead of the send's.
                history.readerLag = history.between (-2000, 6000);
            }
            else
            {
                int64_t position = history.sendPosition - history.readerLag;
                if (history.chance (0.05))
                    position = kUnknownPosition;
                else if (history.chance (0.01))
                    position = history.chance (0.5) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min() + 1;

                float fast[2], plain[2];
                const bool fastDelivered = readBusSlotWindow (slot, position, tolerance, lookahead, fast, cursor);
                const bool plainDelivered = kestrova::testing::plainReadBusSlotWindow (slot, position, tolerance, lookahead,
                                                                                       plain, plainCursor);
                // The outcome, the peaks and the cursor state must all match after every read, or
                // later reads would drift apart.
                ASSERT_EQ (fastDelivered, plainDelivered) << "seed " << seed << " step " << step;
                ASSERT_EQ (bitsOf (fast[0]), bitsOf (plain[0])) << "seed " << seed << " step " << step;
                ASSERT_EQ (bitsOf (fast[1]), bitsOf (plain[1])) << "seed " << seed << " step " << step;
                ASSERT_EQ (cursor.lastHead, plainCursor.lastHead) << "seed " << seed << " step " << step;
                ASSERT_EQ (cursor.repeatCount, plainCursor.repeatCount) << "seed " << seed << " step " << step;
                ++reads;
                delivered += fastDelivered ? 1 : 0;
            }
        }
    }
    // The histories reach both outcomes often.
    EXPECT_GT (delivered, reads / 4);
    EXPECT_LT (delivered, reads * 3 / 4);
}

TEST_F (BusRingSamenessTest, WindowBoundedByWriteNumbersDeliversWhatAScanOfThoseEntriesDelivers)
{
    // Where positions stand still, a reader bounds its window by when the entries arrived too: a
    // range of write numbers that mostly moves forward with the window and sometimes starts again.
    // The sliding window must give what a plain scan of the bounded entries gives.
    SharedAudioBusConnection writer;
    auto& slot = *writer.slot (0);
    // The reader's cache, kept across steps so its window slides.
    SlotReadCache cache;
    RandomHistory history (99, slot);
    // lo to hi is the position window; from to to is the range of write numbers, to itself
    // excluded.
    int64_t position = 0, lo = 0, hi = 0;
    // kNoWriteLimit leaves the range of write numbers open at the top.
    uint64_t from = 0, to = kNoWriteLimit;
    int checked = 0, delivered = 0;
    for (int step = 0; step < 20000; ++step)
    {
        const auto op = history.between (0, 99);
        // Half the writes repeat the current position; the rest move it on by up to 64 samples.
        if (op < 50)
            history.write (history.chance (0.5) ? position : (position += history.between (0, 64)));
        else if (op < 52)
            position -= history.between (0, 4000); // a loop
        else
        {
            const uint64_t head = slot.header.writeCount;
            // In 3% of checks the window starts again, and lo and from may move back.
            if (history.chance (0.03))
            {
                lo = position - history.between (0, 3000);
                from = head - std::min<uint64_t> (head, static_cast<uint64_t> (history.between (0, 300)));
            }
            else
            {
                // Otherwise lo and from only move forward.
                lo = std::max (lo, position - history.between (0, 3000));
                from = std::max<uint64_t> (from, head - std::min<uint64_t> (head, static_cast<uint64_t> (history.between (0, 300))));
            }
            // Here hi never falls below its last value.
            hi = std::max (hi, lo + history.between (0, 3000));
            // 30% of the time there is no upper write limit. Otherwise to lies up to 100 writes
            // behind the head and never below from.
            to = history.chance (0.3) ? kNoWriteLimit : std::max (from, head - std::min<uint64_t> (head, static_cast<uint64_t> (history.between (0, 100))));
            // One check in five sets hi afresh, possibly lower than before.
            if (history.chance (0.2))
                hi = lo + history.between (0, 3000); // the window moved back: it starts again

            // Brings the cache up to the slot's current head before asking for a window.
            cache.update (slot, head, 0, kUnknownPosition);
            const auto fast = cache.windowPeaks (slot, lo, hi, from, to);

            WindowPeaks plain;
            // Only the last kRingEntriesPerSlot writes can still be in the ring.
            const uint64_t lowest = head > kRingEntriesPerSlot ? head - kRingEntriesPerSlot : 0;
            // Scans write numbers from the later of lowest and from, up to the earlier of head and
            // to.
            for (uint64_t n = std::max (lowest, from); n < std::min (head, to); ++n)
            {
                RingEntryValues v;
                // Skips entries that readCompleteEntry rejects for that number, entries without a
                // position, and entries outside lo to hi.
                if (! readCompleteEntry (slot, n, v) || v.hostPosition == kUnknownPosition || v.hostPosition < lo || v.hostPosition > hi)
                    continue;
                for (int c = 0; c < 2; ++c)
                    plain.peak[c] = std::max (plain.peak[c], v.peak[c] > 0.0f && v.peak[c] <= FLT_MAX ? v.peak[c] : 0.0f);
            }
            ASSERT_EQ (bitsOf (fast.peak[0]), bitsOf (plain.peak[0])) << "step " << step;
            ASSERT_EQ (bitsOf (fast.peak[1]), bitsOf (plain.peak[1])) << "step " << step;
            ++checked;
            // plain.delivered() decides whether this check counts toward the delivery rate checked
            // at the end.
            delivered += plain.delivered() ? 1 : 0;
        }
    }
    EXPECT_GT (delivered, checked / 4);
    EXPECT_LT (delivered, checked * 3 / 4);
}
