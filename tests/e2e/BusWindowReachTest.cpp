// A bus slot's ring holds 256 entries, and every send on the slot's bus number writes one per
// process call. Several sends on one number, or a host that plays its blocks in pieces shorter
// than the size it prepared with, fill it faster than one entry per block, so it holds less than a
// receiver's window at 1000 ms reaches back to. The receiver must still see the voice for the
// whole of its window: the music stays ducked to the end of the phrase and then releases as it
// does with one entry per block.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
constexpr int lookahead500Ms = 4, lookahead1000Ms = 5;

// The voice from 0.512 s to 1.28 s: longer than the stretch the ring falls short by in every case
// below, and released within the render once the delay has passed.
DuckingScenario phraseWithLongLookahead (Bundle send, Bundle receiver, int blockSize, int lookahead)
{
    auto s = DuckingScenario::between (send, receiver, lookahead);
    s.blockSize = blockSize;
    s.voiceStartBlock = 24576 / blockSize;
    s.voiceEndBlock = 61440 / blockSize;
    s.seconds = 2.6;
    return s;
}

struct Pair
{
    Bundle send, receiver;
};

const Pair pairs[] = { { Bundle::sendXenra, Bundle::receiverXenra }, { Bundle::send, Bundle::receiver } };

struct SharedNumberCase
{
    Pair pair;
    int sends;
    int blockSize; // 128: the lookahead capped at 240 blocks
    bool twoProcesses;
};

std::string caseName (const SharedNumberCase& c)
{
    return pairLabel (c.pair.send, c.pair.receiver) + "_" + std::to_string (c.sends) + "Sends_Block"
           + std::to_string (c.blockSize) + (c.twoProcesses ? "_TwoProcesses" : "_OneProcess");
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const SharedNumberCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<SharedNumberCase> sharedNumberCases()
{
    std::vector<SharedNumberCase> cases;

    for (const auto& pair : pairs)
        for (int sends : { 2, 4 })
            for (int blockSize : { 256, 128 })
                for (bool two : { false, true })
                    cases.push_back ({ pair, sends, blockSize, two });

    return cases;
}

class SendsOnOneBusNumber : public ::testing::TestWithParam<SharedNumberCase>
{
};

struct PiecesCase
{
    Pair pair;
    int blockSize, pieceSize, lookahead;
    int sends = 1; // on one bus number
};

std::string caseName (const PiecesCase& c)
{
    return pairLabel (c.pair.send, c.pair.receiver) + (c.sends > 1 ? "_" + std::to_string (c.sends) + "Sends" : "")
           + "_Block" + std::to_string (c.blockSize) + "_In" + std::to_string (c.pieceSize) + "_Lookahead"
           + (c.lookahead == lookahead1000Ms ? "1000" : "500");
}

void PrintTo (const PiecesCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<PiecesCase> piecesCases()
{
    std::vector<PiecesCase> cases;

    for (const auto& pair : pairs)
    {
        cases.push_back ({ pair, 512, 64, lookahead1000Ms });
        cases.push_back ({ pair, 512, 64, lookahead500Ms });
        cases.push_back ({ pair, 128, 32, lookahead1000Ms }); // capped at 240 blocks of 128
        // 16 entries per block over the 240 blocks: as many as the receiver is built to reach back over
        cases.push_back ({ pair, 128, 32, lookahead1000Ms, 4 });
    }

    return cases;
}

class BlockPieces : public ::testing::TestWithParam<PiecesCase>
{
};
} // namespace

// Only the first send hears a voice; the others publish silence onto the same bus number. The
// music follows the independent model of one send, as with the sends on numbers of their own.
TEST_P (SendsOnOneBusNumber, MusicStaysDuckedToThePhrasesEndAsWithOneSendPerNumber)
{
    const auto& c = GetParam();
    auto scenario = phraseWithLongLookahead (c.pair.send, c.pair.receiver, c.blockSize, lookahead1000Ms);
    scenario.sendBuses.assign ((size_t) c.sends, 0);
    ASSERT_EQ (scenario.lookaheadSamples(), c.blockSize == 128 ? 30720 : 48000);

    ScratchFolder folder;
    const auto r = c.twoProcesses ? renderDuckingInTwoProcesses (folder, scenario) : renderDucking (folder, scenario);
    ASSERT_EQ (r.result.run.exitCode, 0);
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyPrepared"), scenario.lookaheadSamples());
    expectDuckedThroughEveryPhrase (r, scenario);
    expectGainFollowsModel (r, scenario);
}

TEST_P (BlockPieces, MusicStaysDuckedToThePhrasesEnd)
{
    const auto& c = GetParam();
    auto scenario = phraseWithLongLookahead (c.pair.send, c.pair.receiver, c.blockSize, c.lookahead);
    scenario.pieces = c.pieceSize;
    if (c.sends > 1)
        scenario.sendBuses.assign ((size_t) c.sends, 0);

    ScratchFolder folder;
    const auto r = renderDucking (folder, scenario);
    ASSERT_EQ (r.result.run.exitCode, 0);
    EXPECT_EQ (reportedLatency (r.result.report, "music", 0, 0, "latencyPrepared"), scenario.lookaheadSamples());
    expectDuckedThroughEveryPhrase (r, scenario);
}

INSTANTIATE_TEST_SUITE_P (Pairs, SendsOnOneBusNumber, ::testing::ValuesIn (sharedNumberCases()),
                          [] (const auto& info) { return caseName (info.param); });
INSTANTIATE_TEST_SUITE_P (Pairs, BlockPieces, ::testing::ValuesIn (piecesCases()),
                          [] (const auto& info) { return caseName (info.param); });
