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
    uint64_t number;
    int64_t position;
    float peaks[2];
};

class RandomHistory
{
public:
    RandomHistory (uint64_t seed, BusSlot& busSlot) : random (seed), slot (busSlot) {}

    bool chance (double p) { return std::bernoulli_distribution (p) (random); }
    int64_t between (int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t> (lo, hi) (random); }

    float peak()
    {
        static constexpr float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -0.5f, -0.0f, 0.0f, 1.0e-40f, std::numeric_limits<float>::max() };
        if (chance (0.08))
            return odd[between (0, std::size (odd) - 1)];
        return static_cast<float> (between (0, 8)) / 8.0f; // few values: ties between entries are common
    }

    void write (int64_t position)
    {
        const float peaks[2] = { peak(), peak() };
        writeRingEntry (slot, position, block, peaks);
    }

    void stall()
    {
        const uint64_t w = sharedField (slot.header.writeCount).fetch_add (1);
        StalledWrite stalled { w, sendPosition, { peak(), peak() } };
        if (chance (0.5))
        {
            auto& entry = slot.entries[w % kRingEntriesPerSlot];
            sharedField (entry.sequence).store (2 * w + 1);
            sharedField (entry.hostPosition).store (stalled.position);
        }
        stalledWrites.push_back (stalled);
    }

    // A late writer: its entry may by now belong to a newer write number, which it overwrites.
    void finishStalledWrite()
    {
        const auto k = static_cast<std::size_t> (between (0, static_cast<int64_t> (stalledWrites.size()) - 1));
        const auto stalled = stalledWrites[k];
        stalledWrites.erase (stalledWrites.begin() + static_cast<std::ptrdiff_t> (k));
        auto& entry = slot.entries[stalled.number % kRingEntriesPerSlot];
        sharedField (entry.sequence).store (2 * stalled.number + 1);
        sharedField (entry.hostPosition).store (stalled.position);
        sharedField (entry.numSamples).store (block);
        sharedField (entry.peak[0]).store (stalled.peaks[0]);
        sharedField (entry.peak[1]).store (stalled.peaks[1]);
        sharedField (entry.sequence).store (2 * stalled.number + 2);
    }

    std::mt19937_64 random;
    BusSlot& slot;
    int32_t block = 512;
    int64_t sendPosition = 0;
    int64_t otherSendPosition = 7'000'000;
    int64_t readerLag = 0;
    std::vector<StalledWrite> stalledWrites;
};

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
    SlotCursor& cursor = reader.cursors[0];
    SlotCursor plainCursor;
    auto startPlainCursorLikeTheReaders = [&] {
        plainCursor.startCount = cursor.startCount;
        plainCursor.lastHead = cursor.lastHead;
        plainCursor.repeatCount = cursor.repeatCount;
    };
    startPlainCursorLikeTheReaders();

    int reads = 0, delivered = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed)
    {
        RandomHistory history (seed, slot);
        int64_t tolerance = 768, lookahead = 4800;
        for (int step = 0; step < 3000; ++step)
        {
            const auto op = history.between (0, 999);
            if (op < 330)
            {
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
                for (auto n = history.between (1, 400); n > 0; --n, history.sendPosition += history.block)
                    history.write (history.sendPosition);
            }
            else if (op < 495)
            {
                reader.reseedCursor (0);
                startPlainCursorLikeTheReaders();
            }
            else if (op < 498)
            {
                const auto head = static_cast<int64_t> (slot.header.writeCount);
                cursor.startCount = plainCursor.startCount = static_cast<uint64_t> (std::max<int64_t> (0, head - history.between (0, 300)));
            }
            else if (op < 520)
            {
                history.block = static_cast<int32_t> (std::array { 32, 64, 512, 1024 }[static_cast<std::size_t> (history.between (0, 3))]);
                tolerance = history.chance (0.2) ? 0 : 3 * history.block / 2;
                lookahead = std::array<int64_t, 4> { 0, 2400, 4800, 48000 }[static_cast<std::size_t> (history.between (0, 3))];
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
