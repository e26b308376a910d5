// A send whose host plays its buffers in short pieces merges them into levels of at least a
// sixteenth of the announced buffer, so that the sends sharing a bus number leave a receiver every
// level of a buffer; whole buffers, and pieces that long, are published as they come.

#include "bus/BusRing.h"
#include "bus/LevelMerger.h"
#include "tests/bus/BusTestSupport.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace kestrova::bus;

namespace
{
struct Level
{
    int64_t position;
    int32_t numSamples;
    float peak;

    bool operator== (const Level&) const = default;
};

std::ostream& operator<< (std::ostream& os, const Level& l)
{
    return os << "{" << l.position << ", " << l.numSamples << ", " << l.peak << "}";
}

class LevelMergerTest : public kestrova::testing::BusTest
{
protected:
    // The calls of one host: pieces laid along the timeline from `start` (or all at one position
    // when it stands still), each with its own peak.
    void play (const std::vector<int32_t>& pieces, int64_t start, bool standsStill, float peak = 0.5f, int bus = 0)
    {
        int64_t position = start;
        for (const auto n : pieces)
        {
            const float peaks[2] = { peak, peak / 2 };
            merger.publish (sender, bus, position, n, peaks);
            if (! standsStill && position != kUnknownPosition)
                position += n;
        }
    }

    uint64_t head (int slot = 0) { return sender.slot (slot)->header.writeCount; }

    // What the slot holds from write number `from` on.
    std::vector<Level> levels (int slot = 0, uint64_t from = 0)
    {
        auto& s = *sender.slot (slot);
        std::vector<Level> out;
        const uint64_t written = head (slot);
        for (uint64_t n = std::max (from, written > kRingEntriesPerSlot ? written - kRingEntriesPerSlot : 0); n < written; ++n)
        {
            RingEntryValues v;
            EXPECT_TRUE (readCompleteEntry (s, n, v));
            out.push_back ({ v.hostPosition, v.numSamples, v.peak[0] });
        }
        return out;
    }

    SharedAudioBusConnection sender;
    LevelMerger merger;
};

std::vector<int32_t> repeated (int32_t piece, int count)
{
    return std::vector<int32_t> (static_cast<std::size_t> (count), piece);
}
} // namespace

TEST_F (LevelMergerTest, CallsOfASixteenthOfTheBufferOrMoreArePublishedAsTheyCome)
{
    struct Case
    {
        const char* what;
        int blockSize;
        std::vector<int32_t> pieces;
    };
    for (const auto& c : { Case { "whole buffers", 512, repeated (512, 4) }, Case { "a sixteenth", 512, repeated (32, 40) },
                           Case { "a sixteenth of 500, rounded up", 500, repeated (32, 40) },
                           Case { "smaller buffers than announced", 4096, { 256, 300, 4096, 256 } },
                           Case { "no block size announced", 0, { 1, 2, 3 } } })
    {
        SCOPED_TRACE (c.what);
        sender.prepareToPlay (48000.0, c.blockSize);
        merger.prepare (c.blockSize);
        const auto before = head();
        play (c.pieces, 1000, false);
        const auto after = levels (0, before);
        ASSERT_EQ (after.size(), c.pieces.size());
        int64_t position = 1000;
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
        {
            EXPECT_EQ (after[i], (Level { position, c.pieces[i], 0.5f }));
            position += c.pieces[i];
        }
        EXPECT_FALSE (merger.hasPending());
    }
}

TEST_F (LevelMergerTest, ShortCallsMergeIntoLevelsOfASixteenthOrMoreThatCoverTheTimeline)
{
    // 512-sample buffers: levels of 32 samples or more, at most 16 per buffer however the host cuts
    // them, each at its first call's position with the largest peak of its calls.
    struct Case
    {
        const char* what;
        std::vector<int32_t> pattern;
    };
    for (const auto& c : { Case { "one sample", { 1 } }, Case { "two", { 2 } }, Case { "five and six", { 5, 6 } },
                           Case { "varying from one", { 1, 7, 3, 2, 13, 1, 31, 4 } }, Case { "long and short", { 1, 40, 2, 300 } } })
    {
        SCOPED_TRACE (c.what);
        sender.prepareToPlay (48000.0, 512);
        merger.prepare (512);
        const auto before = head();
        std::vector<int32_t> pieces;
        for (int64_t total = 0; total < 512 * 6;)
            for (const auto n : c.pattern)
                if (total < 512 * 6)
                {
                    pieces.push_back (static_cast<int32_t> (std::min<int64_t> (n, 512 * 6 - total)));
                    total += pieces.back();
                }
        // The voice is loud in one call only: exactly the level that holds it carries it.
        int64_t position = 0;
        int64_t loudAt = -1;
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            const bool loud = i == pieces.size() / 2;
            loudAt = loud ? position : loudAt;
            play ({ pieces[i] }, position, false, loud ? 0.9f : 0.1f);
            position += pieces[i];
        }

        const auto published = levels (0, before);
        int64_t next = 0;
        for (const auto& level : published)
        {
            EXPECT_EQ (level.position, next);
            EXPECT_GE (level.numSamples, 32);
            const bool holdsLoud = level.position <= loudAt && loudAt < level.position + level.numSamples;
            EXPECT_EQ (level.peak, holdsLoud ? 0.9f : 0.1f) << level;
            next += level.numSamples;
        }
        // What is still pending is shorter than a level.
        EXPECT_GT (next, 512 * 6 - 32);
        for (int64_t bufferStart = 0; bufferStart < 512 * 6; bufferStart += 512)
        {
            const auto inBuffer = std::count_if (published.begin(), published.end(), [&] (const Level& l) {
                const auto end = l.position + l.numSamples;
                return end > bufferStart && end <= bufferStart + 512;
            });
            EXPECT_LE (inBuffer, 16) << "levels completed in the buffer at " << bufferStart;
        }
    }
}

TEST_F (LevelMergerTest, APendingLevelIsPublishedWhereTheCallsStopFollowingOn)
{
    sender.prepareToPlay (48000.0, 512);
    merger.prepare (512);

    // A loop back to 0 after 10 samples at 5000: the pending level keeps its own position.
    play ({ 4, 6 }, 5000, false, 0.7f);
    play ({ 40 }, 0, false, 0.2f);
    // Another bus number: the pending level goes to the one it was played for.
    play ({ 3 }, 40, false, 0.3f);
    play ({ 3 }, 43, false, 0.4f, 1);
    merger.publish (sender, 1, 46, 30, std::array { 0.1f, 0.1f }.data());
    // A position that stands still (a host without one, or a pre-roll's clamped one) merges.
    play (repeated (8, 8), 0, true, 0.6f, 1);
    // And so does a host that gives no position at all.
    play (repeated (8, 4), kUnknownPosition, true, 0.5f, 1);

    EXPECT_EQ (levels (0), (std::vector<Level> { { 5000, 10, 0.7f }, { 0, 40, 0.2f }, { 40, 3, 0.3f } }));
    EXPECT_EQ (levels (4), (std::vector<Level> { { 43, 33, 0.4f }, { 0, 32, 0.6f }, { 0, 32, 0.6f }, { kUnknownPosition, 32, 0.5f } }));
    EXPECT_FALSE (merger.hasPending());

    // A prepare drops what is pending with the entries the readers forget anyway.
    play ({ 4 }, 100, false);
    merger.prepare (512);
    EXPECT_FALSE (merger.hasPending());
}
