// A receiver's window can reach back further than a slot's 256 entries when several sends share a
// bus number or a host plays its buffers in pieces: the reader keeps what leaves the ring. Each
// read is checked against a plain model: the largest peak of every entry written with a position
// in the window.

#include "bus/BusRing.h"
#include "tests/bus/BusTestSupport.h"

#include <algorithm>
#include <vector>

using namespace kestrova::bus;

namespace
{
constexpr int32_t kBlock = 64;
constexpr int64_t kLookahead = 240 * kBlock; // the longest a receiver delays by at this block size
constexpr float kVoice = 0.9f;
constexpr float kQuiet = 0.01f;

struct Written
{
    int64_t position;
    float peak;
};

class ReaderHistoryTest : public kestrova::testing::BusTest
{
protected:
    ReaderHistoryTest()
    {
        receiver.keepReaderHistories();
        secondReceiver.keepReaderHistories();
    }

    // One host block at position p: each send publishes its block in the given number of pieces
    // on bus 1; only send 0 speaks, while speaking is true.
    void publishBlock (int64_t p, int sends, int pieces, bool speaking)
    {
        const int32_t piece = kBlock / pieces;
        for (int s = 0; s < sends; ++s)
            for (int i = 0; i < pieces; ++i)
                publish (p + i * piece, piece, s == 0 && speaking ? kVoice : kQuiet);
    }

    void publish (int64_t position, int32_t numSamples, float peak)
    {
        const float peaks[2] = { peak, peak };
        publishPeaks (sender, 0, position, numSamples, peaks);
        written.push_back ({ position, peak });
    }

    static float read (SharedAudioBusConnection& reader, int64_t p)
    {
        reader.lookaheadSamples = static_cast<int32_t> (kLookahead);
        float out[2] {};
        readSidechainPeaks (reader, out, 2, receiverSlotMask (0), p, kBlock);
        return out[0];
    }

    // What a reader that saw every entry delivers: 0 when none lies in the window.
    float model (int64_t p, std::size_t fromEntry = 0) const
    {
        const int64_t tolerance = 3 * kBlock / 2;
        float largest = 0.0f;
        for (auto i = fromEntry; i < written.size(); ++i)
            if (written[i].position >= p - kLookahead - tolerance && written[i].position <= p + tolerance)
                largest = std::max (largest, written[i].peak);
        return largest;
    }

    SharedAudioBusConnection sender, receiver, secondReceiver;
    SharedAudioBusConnection ringOnly; // a reader without a history, as before there was one
    std::vector<Written> written;
};
} // namespace

TEST_F (ReaderHistoryTest, WindowReachesBackOverItsWholeLookaheadHoweverManyEntriesABlockBrings)
{
    struct Case
    {
        int sends, pieces;
    };
    // Up to 16 entries per block over the 240 blocks of the longest lookahead.
    for (const auto c : { Case { 1, 1 }, Case { 2, 1 }, Case { 4, 1 }, Case { 4, 4 }, Case { 1, 16 }, Case { 16, 1 } })
    {
        SCOPED_TRACE (testing::Message() << c.sends << " sends in " << c.pieces << " pieces");
        sender.prepareToPlay (48000.0);
        receiver.prepareToPlay (48000.0);
        ringOnly.prepareToPlay (48000.0);
        written.clear();

        int ringFellShort = 0;
        for (int64_t block = 0; block < 900; ++block)
        {
            const auto p = block * kBlock;
            publishBlock (p, c.sends, c.pieces, block >= 100 && block < 500);
            ASSERT_EQ (read (receiver, p), model (p)) << "block " << block;
            ringFellShort += read (ringOnly, p) != model (p) ? 1 : 0;
        }
        // The fixture reaches past the ring whenever a block brings more than one entry.
        EXPECT_EQ (ringFellShort > 0, c.sends * c.pieces > 1);
    }
}

TEST_F (ReaderHistoryTest, TwoReceiversOnOneSlotEachKeepTheirOwn)
{
    for (int64_t block = 0; block < 600; ++block)
    {
        const auto p = block * kBlock;
        publishBlock (p, 4, 1, block >= 50 && block < 300);
        ASSERT_EQ (read (receiver, p), model (p)) << "block " << block;
        // The second one starts late and reads every other block.
        if (block >= 100 && block % 2 == 0)
        {
            ASSERT_EQ (read (secondReceiver, p), model (p, 4 * 100)) << "block " << block;
        }
    }
}

TEST_F (ReaderHistoryTest, EntryOverwrittenBeforeTheReaderCopiedItIsNotTaken)
{
    // A writer claims a write number in the voice's stretch and stalls after marking it odd.
    for (int64_t block = 0; block < 20; ++block)
    {
        publishBlock (block * kBlock, 4, 1, false);
        read (receiver, block * kBlock);
    }
    auto& slot = *sender.slot (0);
    const uint64_t stalled = sharedField (slot.header.writeCount).fetch_add (1);
    slot.entries[stalled % 256].sequence = 2 * stalled + 1;

    for (int64_t block = 20; block < 200; ++block)
    {
        publishBlock (block * kBlock, 4, 1, false);
        read (receiver, block * kBlock);
    }
    // It finishes a whole ring later, on the place of a newer entry the reader already copied.
    auto& late = slot.entries[stalled % 256];
    late.hostPosition = 19 * kBlock;
    late.numSamples = kBlock;
    late.peak[0] = late.peak[1] = kVoice;
    sharedField (late.sequence).store (2 * stalled + 2, std::memory_order_release);

    for (int64_t block = 200; block < 230; ++block)
    {
        publishBlock (block * kBlock, 4, 1, false);
        ASSERT_EQ (read (receiver, block * kBlock), kQuiet) << "block " << block;
    }
}

TEST_F (ReaderHistoryTest, AReaderThatFellBehindKeepsWhatItCopiedAndNeverTakesWhatItMissed)
{
    // The reader misses more than a ring's worth of entries (a block brought more than 256, or it
    // was held up) in the middle of the voice: what it copied before still counts as long as the
    // window reaches back to it, and what it never saw counts nowhere.
    constexpr int sends = 4;
    constexpr int64_t lastReadBefore = 149, firstReadAfter = 240;
    const std::size_t missedFrom = (lastReadBefore + 1) * sends;
    const std::size_t missedTo = (firstReadAfter + 1) * sends - 256;
    ASSERT_LT (missedFrom, missedTo);

    auto modelOfWhatWasSeen = [&] (int64_t p) {
        const int64_t tolerance = 3 * kBlock / 2;
        float largest = 0.0f;
        for (std::size_t i = 0; i < written.size(); ++i)
            if ((i < missedFrom || i >= missedTo) && written[i].position >= p - kLookahead - tolerance
                && written[i].position <= p + tolerance)
                largest = std::max (largest, written[i].peak);
        return largest;
    };

    int voiced = 0;
    for (int64_t block = 0; block < 420; ++block)
    {
        const auto p = block * kBlock;
        publishBlock (p, sends, 1, block >= 100 && block < 160);
        if (block <= lastReadBefore || block >= firstReadAfter)
        {
            const float expected = modelOfWhatWasSeen (p);
            ASSERT_EQ (read (receiver, p), expected) << "block " << block;
            voiced += block >= firstReadAfter && expected == kVoice ? 1 : 0;
        }
    }
    // After the miss the window still reaches back into the voice for a long stretch, and by then
    // what was missed (the voice's last ten blocks) would reach further still.
    EXPECT_GT (voiced, 100);
    EXPECT_NE (modelOfWhatWasSeen (395 * kBlock), model (395 * kBlock));
}

TEST_F (ReaderHistoryTest, WhereThePositionStandsStillOnlyWhatArrivedWithinTheWindowsReachCounts)
{
    // A host without a position (or in a pre-roll, clamped) stamps every entry at 0 and puts the
    // reader at 0: every level it keeps lies in its window. The voice must count for the window's
    // reach of the reader's own audio after it was written, as it would with positions, and no
    // longer (give or take the spacing of the reader's notes).
    constexpr int64_t reachBlocks = (kLookahead + 3 * kBlock / 2) / kBlock;
    constexpr int64_t spacingBlocks = SlotHistory::kProgressSpacing / kBlock;
    constexpr int64_t voiceFrom = 50, voiceTo = 100;
    constexpr int64_t never = -1;
    struct Case
    {
        const char* what;
        int sends, pieces;
        int64_t movesFrom; // the block from which the timeline moves on from 0
    };
    for (const auto& c : { Case { "one send", 1, 1, never }, Case { "four sends on one number, in pieces", 4, 4, never },
                           Case { "a pre-roll that ends after the voice", 1, 1, 130 },
                           Case { "a pre-roll that ends in the voice", 4, 4, 80 } })
    {
        SCOPED_TRACE (c.what);
        sender.prepareToPlay (48000.0);
        receiver.prepareToPlay (48000.0);

        int64_t firstVoiced = never, lastVoiced = never;
        for (int64_t block = 0; block < 500; ++block)
        {
            const bool moving = c.movesFrom != never && block >= c.movesFrom;
            const int64_t p = moving ? (block - c.movesFrom) * kBlock : 0;
            const int32_t piece = kBlock / c.pieces;
            for (int s = 0; s < c.sends; ++s)
                for (int i = 0; i < c.pieces; ++i)
                    publish (moving ? p + i * piece : 0, piece, s == 0 && block >= voiceFrom && block < voiceTo ? kVoice : kQuiet);

            if (read (receiver, p) == kVoice)
            {
                firstVoiced = firstVoiced == never ? block : firstVoiced;
                lastVoiced = block;
            }
        }
        EXPECT_EQ (firstVoiced, voiceFrom);
        EXPECT_GE (lastVoiced, voiceTo - 1 + reachBlocks);
        EXPECT_LE (lastVoiced, voiceTo + reachBlocks + spacingBlocks);
    }
}

TEST_F (ReaderHistoryTest, AfterALoopOnlyThePassThatPlaysCounts)
{
    // A first pass in which the voice speaks, then the timeline goes back into it and the voice
    // is silent: the first pass's entries at the same positions never duck the second.
    constexpr int64_t loopStart = 300, loopEnd = 800;
    for (int64_t block = 0; block < loopEnd; ++block)
    {
        const auto p = block * kBlock;
        publishBlock (p, 4, 1, true);
        ASSERT_EQ (read (receiver, p), model (p)) << "block " << block;
    }
    const auto secondPass = written.size();
    for (int64_t block = loopStart; block < loopEnd; ++block)
    {
        const auto p = block * kBlock;
        publishBlock (p, 4, 1, false);
        ASSERT_EQ (read (receiver, p), model (p, secondPass)) << "block " << block;
    }
}

TEST_F (ReaderHistoryTest, ANewReceiverNumberStartsAnEmptyHistory)
{
    // The receiver reads slot 0, then slot 1 of the same bus number (one history serves both):
    // for slot 1 only what was written since the change counts.
    const SlotMask first = receiverSlotMask (0), second = receiverSlotMask (1);
    float out[2] {};
    receiver.lookaheadSamples = static_cast<int32_t> (kLookahead);
    for (int64_t block = 0; block < 400; ++block)
    {
        publishBlock (block * kBlock, 4, 1, block < 100);
        if (block == 200)
            receiver.reseedCursor (1); // as the receiver does when its number changes
        readSidechainPeaks (receiver, out, 2, block < 200 ? first : second, block * kBlock, kBlock);
        if (block == 199)
        {
            EXPECT_EQ (out[0], kVoice); // slot 0's history still reaches the voice
        }
        if (block >= 200)
        {
            ASSERT_EQ (out[0], block == 200 ? 0.0f : kQuiet) << "block " << block;
        }
    }
}

TEST_F (ReaderHistoryTest, AReaderBehindItsPlayHeadWhereThePositionStandsStillTakesTheVoiceAsWithPositions)
{
    // Another receiver's longer lookahead sets the delay: this one's window lies the difference
    // behind its play head. Where the position stands still (none, or a pre-roll's clamped one),
    // every level bears the play head's position, not the window's: the voice must still count
    // over the same blocks as with positions, give or take the spacing of the reader's notes (a
    // little earlier at the start, a little longer at the end, never later or shorter).
    constexpr int64_t ownLookahead = 50 * kBlock, voiceFrom = 300, voiceTo = 400;
    constexpr int64_t spacingBlocks = SlotHistory::kProgressSpacing / kBlock;
    constexpr int64_t never = -1;
    struct Case
    {
        const char* what;
        int64_t behind;    // the delay beyond the reader's own lookahead
        int sends, pieces;
        int64_t movesFrom; // the block from which the timeline moves on from 0 (never: it does not)
    };
    struct Voiced
    {
        int64_t first = never, last = never;
    };

    auto voicedBlocks = [&] (const Case& c, bool stands) {
        SharedAudioBusConnection reader; // its own count of the audio it read
        reader.keepReaderHistories();
        sender.prepareToPlay (48000.0);
        reader.lookaheadSamples = static_cast<int32_t> (ownLookahead);
        reader.windowBehindSamples = static_cast<int32_t> (c.behind);
        Voiced voiced;
        for (int64_t block = 0; block < 900; ++block)
        {
            const bool moving = ! stands || (c.movesFrom != never && block >= c.movesFrom);
            const int64_t p = ! stands ? block * kBlock : moving ? (block - c.movesFrom) * kBlock : 0;
            const int32_t piece = kBlock / c.pieces;
            for (int s = 0; s < c.sends; ++s)
                for (int i = 0; i < c.pieces; ++i)
                    publish (moving ? p + i * piece : 0, piece, s == 0 && block >= voiceFrom && block < voiceTo ? kVoice : kQuiet);

            float out[2] {};
            readSidechainPeaks (reader, out, 2, receiverSlotMask (0), p, kBlock);
            if (out[0] == kVoice)
            {
                voiced.first = voiced.first == never ? block : voiced.first;
                voiced.last = block;
            }
        }
        return voiced;
    };

    for (const auto& c : { Case { "a 1000 ms delay behind 50 ms, one send", 240 * kBlock - ownLookahead, 1, 1, never },
                           Case { "four sends on one number, in pieces", 240 * kBlock - ownLookahead, 4, 4, never },
                           Case { "a short difference", 2 * kBlock, 1, 1, never },
                           Case { "a pre-roll that ends in the voice", 100 * kBlock, 1, 1, 350 },
                           Case { "a pre-roll that ends after the voice", 240 * kBlock - ownLookahead, 4, 4, 420 } })
    {
        SCOPED_TRACE (c.what);
        const auto withPositions = voicedBlocks (c, false);
        const auto standing = voicedBlocks (c, true);
        ASSERT_NE (withPositions.first, never);
        ASSERT_NE (standing.first, never) << "the voice never counts";
        EXPECT_LE (standing.first, withPositions.first);
        EXPECT_GE (standing.first, withPositions.first - spacingBlocks - 1);
        EXPECT_GE (standing.last, withPositions.last);
        EXPECT_LE (standing.last, withPositions.last + spacingBlocks + 1);
    }
}

TEST (SlotHistoryNotes, ReachBackOverTheLongestLookaheadAndTheLargestBufferAHostAnnounces)
{
    // 192 kHz, a 65536-sample buffer read in 64-sample pieces: the window's stretch of the reader's
    // audio reaches 1000 ms and one and a half buffers back, and a margin more. The notes must
    // bound it from the right side: the write number they give for a time never leaves out an
    // entry written after it (nor, for the upper bound, one written before it), and is off by no
    // more than the notes' spacing and a piece.
    constexpr int64_t piece = 64, reach = 192000 + 3 * 65536 / 2, margin = 3 * 65536 / 2;
    SlotHistory history;
    // One entry per piece: the head at a time is the time over the piece length.
    int64_t now = 0;
    for (; now <= 4 * (reach + margin); now += piece)
        history.noteProgress (now, static_cast<uint64_t> (now / piece));

    const int64_t slack = SlotHistory::kProgressSpacing + piece;
    for (const int64_t back : { int64_t { 0 }, piece, reach / 2, reach, reach + margin })
    {
        SCOPED_TRACE (testing::Message() << back << " samples back");
        const int64_t time = now - back;
        const auto since = static_cast<int64_t> (history.writtenSince (time)) * piece;
        EXPECT_LE (since, time);
        EXPECT_GE (since, time - slack);
        const auto by = history.writtenBy (time);
        if (by != kNoWriteLimit)
        {
            EXPECT_GE (static_cast<int64_t> (by) * piece, time);
            EXPECT_LE (static_cast<int64_t> (by) * piece, time + slack);
        }
        else
            EXPECT_GT (time, now - slack); // only past the newest note
    }
}

TEST (ReaderByArrival, AWholeBuffersLevelsArriveAtOnceHoweverFinelyTheHostCutsIt)
{
    // 192 kHz, 65536-sample buffers that the host plays in 64-sample pieces, track after track:
    // every level of a buffer (16, as the sends merge them) is in the bus before the receiver plays
    // any of that buffer. Where the position stands still, the voice must count at least as long
    // as with positions (the release must not begin before the voice ends), and no more than a
    // buffer and the notes' spacing longer; it may start up to a buffer late.
    kestrova::testing::ScopedShmPrefix names;
    constexpr int32_t buffer = 65536, piece = 64, level = buffer / 16;
    constexpr int64_t lookahead = 192000, voiceFrom = 3 * buffer + 1000, voiceTo = 7 * buffer + 30000;
    constexpr int64_t never = -1;
    struct Voiced
    {
        int64_t first = never, last = never;
    };

    auto voiced = [&] (bool stands) {
        SharedAudioBusConnection sender, reader;
        reader.keepReaderHistories();
        sender.prepareToPlay (192000.0, buffer);
        reader.prepareToPlay (192000.0, buffer);
        reader.lookaheadSamples = static_cast<int32_t> (lookahead);
        Voiced v;
        for (int64_t start = 0; start < 14 * buffer; start += buffer)
        {
            for (int64_t p = start; p < start + buffer; p += level)
            {
                const float peak = p + level > voiceFrom && p < voiceTo ? kVoice : kQuiet;
                const float peaks[2] = { peak, peak };
                publishPeaks (sender, 0, stands ? 0 : p, level, peaks);
            }
            for (int64_t p = start; p < start + buffer; p += piece)
            {
                float out[2] {};
                readSidechainPeaks (reader, out, 2, receiverSlotMask (0), stands ? 0 : p, piece);
                if (out[0] == kVoice)
                {
                    v.first = v.first == never ? p : v.first;
                    v.last = p;
                }
            }
        }
        return v;
    };

    const auto withPositions = voiced (false);
    const auto standing = voiced (true);
    ASSERT_NE (withPositions.first, never);
    ASSERT_NE (standing.first, never);
    EXPECT_LE (standing.first, withPositions.first + buffer);
    EXPECT_GE (standing.last, withPositions.last);
    EXPECT_LE (standing.last, withPositions.last + buffer + SlotHistory::kProgressSpacing + piece);
}
