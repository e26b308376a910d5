// Positions the receiver cannot go by, and more levels per buffer than a bus slot holds.
//
// A host that gives no position (JUCE's VST3 wrapper then says 0), or a pre-roll's negative one
// (clamped to 0), stamps every level at one position and puts the receiver there too, so every
// level it keeps lies in its window: the music must still come back after the voice as it does
// with positions. And when the sends on one bus number write more than a slot's 256 levels during
// one of the receiver's buffers, the receiver misses some: the duck must still come and cover the
// phrase as it does with the sends on numbers of their own.
#include "tests/e2e/DuckingScenario.h"

#include <cmath>

using namespace kestrova::test;

namespace
{
constexpr int sampleRate = 48000;

struct Pair
{
    Bundle send, receiver;
};

const Pair pairs[] = { { Bundle::sendXenra, Bundle::receiverXenra }, { Bundle::send, Bundle::receiver } };

// The voice on for [startSeconds, endSeconds) of the render, rounded to whole blocks.
void speakBetween (DuckingScenario& s, double startSeconds, double endSeconds)
{
    s.voiceStartBlock = (int) std::lround (startSeconds * sampleRate / s.blockSize);
    s.voiceEndBlock = (int) std::lround (endSeconds * sampleRate / s.blockSize);
}

float fullDuckOf (const DuckingScenario& s)
{
    return (float) std::pow (10.0, -s.settings().amountDb / 20.0);
}

// The first sample of the input's timeline, at or after `from`, from which the music stays above
// -1 dB to the end of the lined-up output (-1: it never does).
int backAbove1Db (const DuckingRender& r, const DuckingScenario& s, int from)
{
    const float threshold = (float) std::pow (10.0, -1.0 / 20.0);
    const int last = r.musicOut.getNumSamples() - (s.readsAhead() ? 0 : s.latencySamples());
    int back = -1;

    for (int t = from; t < last; ++t)
        if (r.alignedGainAt (s, t) <= threshold)
            back = -1;
        else if (back < 0)
            back = t;

    return back;
}

// The music fully ducked on the lined-up timeline over [from, to).
void expectFullyDucked (const DuckingRender& r, const DuckingScenario& s, int from, int to)
{
    for (int t = from; t < to; ++t)
        ASSERT_NEAR (r.alignedGainAt (s, t), fullDuckOf (s), 1.0e-3f) << "sample " << t << " of the input's timeline";
}

// A render beside its reference, in folders of their own.
std::pair<DuckingRender, DuckingRender> renderBoth (const DuckingScenario& tried, const DuckingScenario& reference)
{
    ScratchFolder folder;
    auto r = renderDucking (folder, tried, "tried");
    auto ref = renderDucking (folder, reference, "reference");
    EXPECT_EQ (r.result.run.exitCode, 0);
    EXPECT_EQ (ref.result.run.exitCode, 0);
    return { std::move (r), std::move (ref) };
}

enum class Standstill
{
    noPosition, // the host gives none
    preRoll     // the render starts before the project's start and the voice ends before it
};

struct StandstillCase
{
    Pair pair;
    Standstill kind;
    int blockSize, lookaheadChoice; // 5 = 1000 ms, 3 = 200 ms, 0 = OFF
};

std::string caseName (const StandstillCase& c)
{
    static constexpr const char* lookaheads[] = { "Off", "50", "100", "200", "500", "1000" };
    return pairLabel (c.pair.send, c.pair.receiver) + (c.kind == Standstill::noPosition ? "_NoPosition" : "_PreRoll")
           + "_Block" + std::to_string (c.blockSize) + "_Lookahead" + lookaheads[c.lookaheadChoice];
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const StandstillCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<StandstillCase> standstillCases()
{
    std::vector<StandstillCase> cases;

    for (const auto& pair : pairs)
    {
        cases.push_back ({ pair, Standstill::noPosition, 512, 5 });
        cases.push_back ({ pair, Standstill::noPosition, 64, 3 }); // 200 ms: 150 blocks, within the cap
        cases.push_back ({ pair, Standstill::preRoll, 512, 5 });
    }
    cases.push_back ({ pairs[0], Standstill::noPosition, 2048, 0 });

    return cases;
}

class TimelineThatStandsStill : public ::testing::TestWithParam<StandstillCase>
{
};

struct CrowdedCase
{
    Pair pair;
    int sends, blockSize, pieceSize, lookaheadChoice;
};

std::string caseName (const CrowdedCase& c)
{
    return pairLabel (c.pair.send, c.pair.receiver) + "_" + std::to_string (c.sends) + "SendsOnOneNumber_Block"
           + std::to_string (c.blockSize) + "_In" + std::to_string (c.pieceSize);
}

void PrintTo (const CrowdedCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<CrowdedCase> crowdedCases()
{
    std::vector<CrowdedCase> cases;

    for (const auto& pair : pairs)
    {
        cases.push_back ({ pair, 2, 400, 3, 1 }); // 268 levels per buffer, 50 ms
        cases.push_back ({ pair, 4, 512, 7, 3 }); // 296 levels per buffer, 200 ms
    }

    return cases;
}

class MoreLevelsPerBufferThanASlotHolds : public ::testing::TestWithParam<CrowdedCase>
{
};
} // namespace

// The same voice and music with positions and without: the music is ducked through the phrase
// and back no later than half a second after it is back with positions.
TEST_P (TimelineThatStandsStill, MusicComesBackAfterTheVoiceAsWithPositions)
{
    const auto& c = GetParam();
    auto withPositions = DuckingScenario::between (c.pair.send, c.pair.receiver, c.lookaheadChoice);
    withPositions.blockSize = c.blockSize;
    withPositions.seconds = 6.0;
    auto tried = withPositions;

    if (c.kind == Standstill::noPosition)
    {
        speakBetween (withPositions, 1.0, 2.0);
        tried = withPositions;
        tried.playHead = false;
    }
    else
    {
        // The voice from 3 s to 2 s before the project's start, which the render reaches at 4 s.
        speakBetween (withPositions, 1.0, 2.0);
        tried = withPositions;
        tried.startSample = -4 * sampleRate;
        withPositions.startSample = 10 * sampleRate; // the same render where positions can be given
    }

    const auto [r, ref] = renderBoth (tried, withPositions);
    ASSERT_EQ (r.musicOut.getNumSamples(), tried.numSamples());

    const int B = c.blockSize, start = tried.voiceStartBlock * B, end = tried.voiceEndBlock * B;
    const int attacked = (int) std::ceil (attackSamplesFor (tried.settings())) + sampleRate / 1000 * 30;
    expectFullyDucked (r, tried, start + std::max (0, attacked - tried.lookaheadSamples()), end);

    const int expected = backAbove1Db (ref, withPositions, end);
    ASSERT_GE (expected, end) << "the render with positions never comes back";
    const int back = backAbove1Db (r, tried, end);
    ASSERT_GE (back, end) << "the music never comes back within the render";
    EXPECT_LE (back, expected + sampleRate / 2) << "back " << back - end << " samples after the voice, against "
                                                << expected - end << " with positions";
}

// The sends on one bus number, the first speaking and the others publishing silence, each block
// played in pieces so short that more than 256 levels arrive per buffer: from where the same
// render with the sends on numbers of their own starts ducking, the music is ducked through the
// phrase, and fully from the attack's end for as long as the receiver reaches back over its window
// (the README's limit: the levels per buffer, times the lookahead in buffers plus 4, within 4,289
// per bus number; beyond it the duck ends early by the part of the window not covered). The
// speaking send's first levels of a buffer are overwritten before the receiver reads them, so its
// duck may start up to that buffer later.
TEST_P (MoreLevelsPerBufferThanASlotHolds, MusicIsDuckedThroughThePhrase)
{
    const auto& c = GetParam();
    auto onOneNumber = DuckingScenario::between (c.pair.send, c.pair.receiver, c.lookaheadChoice);
    onOneNumber.blockSize = c.blockSize;
    onOneNumber.seconds = 5.0;
    onOneNumber.pieces = c.pieceSize;
    speakBetween (onOneNumber, 2.0, 4.0);
    onOneNumber.sendBuses.assign ((size_t) c.sends, 0);
    auto onTheirOwn = onOneNumber;
    for (int i = 0; i < c.sends; ++i)
        onTheirOwn.sendBuses[(size_t) i] = i;

    const auto [r, ref] = renderBoth (onOneNumber, onTheirOwn);
    ASSERT_EQ (r.musicOut.getNumSamples(), onOneNumber.numSamples());

    const int B = c.blockSize, start = onOneNumber.voiceStartBlock * B, end = onOneNumber.voiceEndBlock * B;
    int onset = start - onOneNumber.lookaheadSamples() - 2 * B;
    while (onset < end && ref.alignedGainAt (onTheirOwn, onset) >= 1.0f)
        ++onset;
    ASSERT_LT (onset, start) << "the reference never ducks ahead of the voice";

    for (int t = onset + B; t < end; ++t)
        ASSERT_LT (r.alignedGainAt (onOneNumber, t), 1.0f) << "sample " << t << " of the input's timeline";

    const int levelsPerBuffer = c.sends * ((B + c.pieceSize - 1) / c.pieceSize);
    const int needed = levelsPerBuffer * (onOneNumber.lookaheadSamples() / B + 4);
    const int shortBy = std::max (0, needed - 4289) * B / levelsPerBuffer;
    const int attacked = (int) std::ceil (attackSamplesFor (onOneNumber.settings())) + sampleRate / 1000 * 30;
    expectFullyDucked (r, onOneNumber, start + std::max (0, attacked - onOneNumber.lookaheadSamples()), end - shortBy);
}

INSTANTIATE_TEST_SUITE_P (Pairs, TimelineThatStandsStill, ::testing::ValuesIn (standstillCases()),
                          [] (const auto& info) { return caseName (info.param); });
INSTANTIATE_TEST_SUITE_P (Pairs, MoreLevelsPerBufferThanASlotHolds, ::testing::ValuesIn (crowdedCases()),
                          [] (const auto& info) { return caseName (info.param); });
