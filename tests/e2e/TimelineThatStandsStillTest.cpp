// Positions the receiver cannot go by, and more levels per buffer than a bus slot holds.
//
// A host that gives no position (JUCE's VST3 wrapper then says 0), or a pre-roll's negative one
// (clamped to 0), stamps every level at one position and puts the receiver there too, so every
// level it keeps lies in its window: the music must still come back after the voice as it does
// with positions, for a receiver whose lookahead is below the shared one as for the longest. And
// when the sends on one bus number write more than a slot's 256 levels during one of the
// receiver's buffers, the receiver misses some: the duck must still come and cover the phrase as
// it does with the sends on numbers of their own, and as with the same sends in whole buffers.
#include "tests/e2e/DuckingScenario.h"

#include <algorithm>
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

constexpr const char* lookaheads[] = { "Off", "50", "100", "200", "500", "1000" }; // by choice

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

// The end of the lined-up output on the input's timeline.
int lastAligned (const DuckingRender& r, const DuckingScenario& s)
{
    return r.musicOut.getNumSamples() - (s.readsAhead() ? 0 : s.latencySamples());
}

// The first sample of the input's timeline, at or after `from`, from which the receiver's music
// stays above -1 dB up to `to` (-1: the end of the lined-up output), or -1 if it never does.
int backAbove1Db (const DuckingRender& r, const DuckingScenario& s, int from, int to = -1, int receiver = 0)
{
    const float threshold = (float) std::pow (10.0, -1.0 / 20.0);
    const int last = to < 0 ? lastAligned (r, s) : to;
    int back = -1;

    for (int t = from; t < last; ++t)
        if (r.alignedGainAt (s, t, receiver) <= threshold)
            back = -1;
        else if (back < 0)
            back = t;

    return back;
}

// The samples of [from, to) of the input's timeline where the receiver's lined-up gain fails `ducked`,
// told as how many, the first and the highest gain among them.
template <typename Ducked>
void expectDuckedOver (const DuckingRender& r, const DuckingScenario& s, int from, int to, int receiver,
                       const char* what, Ducked ducked)
{
    int missed = 0, first = -1;
    float highest = 0.0f;

    for (int t = from; t < to; ++t)
        if (const float gain = r.alignedGainAt (s, t, receiver); ! ducked (gain))
        {
            first = first < 0 ? t : first;
            highest = std::max (highest, gain);
            ++missed;
        }

    EXPECT_EQ (missed, 0) << "not " << what << " at " << missed << " of the " << to - from << " samples from " << from
                          << " to " << to << " of the input's timeline, the first " << first << ", the gain up to "
                          << juce::Decibels::gainToDecibels (highest, -200.0f) << " dB";
}

// The receiver's music fully ducked on the lined-up timeline over [from, to).
void expectFullyDucked (const DuckingRender& r, const DuckingScenario& s, int from, int to, int receiver = 0)
{
    const float full = fullDuckOf (s);
    expectDuckedOver (r, s, from, to, receiver, "fully ducked", [full] (float gain) { return std::abs (gain - full) <= 1.0e-3f; });
}

// The receiver's music below unity on the lined-up timeline over [from, to).
void expectBelowUnity (const DuckingRender& r, const DuckingScenario& s, int from, int to, int receiver = 0)
{
    expectDuckedOver (r, s, from, to, receiver, "below unity", [] (float gain) { return gain < 1.0f; });
}

// The attack and its 5 ms smoothing: how far past the duck's start the full duck may come.
int attackedWithin (const DuckingScenario& s)
{
    return (int) std::ceil (attackSamplesFor (s.settings())) + sampleRate / 1000 * 30;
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

// Beside a receiver at 1000 ms, whose lookahead every plug-in then takes as its latency.
struct BesideALongerLookaheadCase
{
    Pair pair;
    Standstill kind;
    int shorterLookaheadChoice; // 3 = 200 ms, 1 = 50 ms
};

std::string caseName (const BesideALongerLookaheadCase& c)
{
    return pairLabel (c.pair.send, c.pair.receiver) + (c.kind == Standstill::noPosition ? "_NoPosition" : "_PreRoll")
           + "_Lookahead1000And" + lookaheads[c.shorterLookaheadChoice];
}

void PrintTo (const BesideALongerLookaheadCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<BesideALongerLookaheadCase> besideALongerLookaheadCases()
{
    std::vector<BesideALongerLookaheadCase> cases;

    for (const auto& pair : pairs)
        for (auto kind : { Standstill::noPosition, Standstill::preRoll })
            for (int shorter : { 3, 1 })
                cases.push_back ({ pair, kind, shorter });

    return cases;
}

class ShorterLookaheadWhereThePositionStandsStill : public ::testing::TestWithParam<BesideALongerLookaheadCase>
{
};

struct PiecesCase
{
    Pair pair;
    int blockSize, sends;
    bool everySendSpeaks;
    std::vector<int> pieces; // one size, or sizes laid along the timeline in turn
    int lookaheadChoice;
};

std::string caseName (const PiecesCase& c)
{
    std::string name = pairLabel (c.pair.send, c.pair.receiver) + "_" + std::to_string (c.sends)
                       + (c.sends == 1 ? "Send" : "SendsOnOneNumber") + (c.everySendSpeaks ? "AllSpeaking" : "")
                       + "_Block" + std::to_string (c.blockSize) + "_In";

    for (size_t i = 0; i < c.pieces.size(); ++i)
    {
        if (i > 0)
            name += '_';
        name += std::to_string (c.pieces[i]);
    }

    return name + "_Lookahead" + lookaheads[c.lookaheadChoice];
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
        cases.push_back ({ pair, 512, 2, false, { 1 }, 2 });
        cases.push_back ({ pair, 512, 2, false, { 2 }, 2 });
        cases.push_back ({ pair, 256, 2, false, { 1 }, 0 });
        cases.push_back ({ pair, 512, 4, false, { 5 }, 5 });
        cases.push_back ({ pair, 512, 4, false, { 6 }, 5 });
        cases.push_back ({ pair, 8192, 2, true, { 2 }, 5 });
        cases.push_back ({ pair, 8192, 1, false, { 1 }, 5 });
        // A host that cuts at automation points lying anywhere: pieces of every length from 1.
        cases.push_back ({ pair, 512, 4, false, { 1, 7, 3, 2, 13 }, 3 });
    }

    return cases;
}

class VoiceCrowdedOutOfItsBusNumber : public ::testing::TestWithParam<PiecesCase>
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
    expectFullyDucked (r, tried, start + std::max (0, attackedWithin (tried) - tried.lookaheadSamples()), end);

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
    expectFullyDucked (r, onOneNumber, start + std::max (0, attackedWithin (onOneNumber) - onOneNumber.lookaheadSamples()),
                       end - shortBy);
}

// Two receivers, at 1000 ms and below, in the second of two passes, so that every plug-in was
// prepared with the shared latency of 1000 ms: with no position or in a pre-roll, each receiver's
// music is fully ducked through every phrase from where its own lookahead and the attack put the
// full duck, and back above -1 dB after each phrase no later than 1,024 samples and a buffer after
// the same render with positions has it back.
TEST_P (ShorterLookaheadWhereThePositionStandsStill, EveryReceiverDucksEveryPhraseAsWithPositions)
{
    const auto& c = GetParam();
    auto withPositions = DuckingScenario::between (c.pair.send, c.pair.receiver, 5);
    withPositions.secondLookaheadChoice = c.shorterLookaheadChoice;
    withPositions.seconds = 6.0;
    withPositions.passes = 2;
    // Each receiver claims its table entry within 1 s, the send and the shorter receiver follow
    // the longest lookahead 250 ms after that; the second pass is prepared with it.
    withPositions.settleMs = 3000;
    speakBetween (withPositions, 4.0, 4.5);
    const auto later = std::pair { withPositions.voiceStartBlock, withPositions.voiceEndBlock };
    speakBetween (withPositions, 1.0, 2.0);
    withPositions.laterPhrases = { later };
    auto tried = withPositions;

    if (c.kind == Standstill::noPosition)
    {
        tried.playHead = false;
    }
    else
    {
        // The whole render lies in the pre-roll: it starts 10 s before the project's start.
        tried.startSample = -10 * sampleRate;
        withPositions.startSample = 10 * sampleRate; // the same render where positions can be given
    }

    const auto [r, ref] = renderBoth (tried, withPositions);
    ASSERT_EQ (r.musicOut.getNumSamples(), tried.numSamples());
    ASSERT_EQ (r.musicBOut.getNumSamples(), tried.numSamples());
    ASSERT_EQ (tried.latencySamples(), sampleRate);

    // A machine too busy to let the plug-ins follow within the settle time leaves nothing to judge.
    for (const auto* render : { &r, &ref })
        for (const char* track : { "voice", "music", "musicB" })
            if (reportedLatency (render->result.report, track, 0, 1, "latencyPrepared") != sampleRate)
                GTEST_SKIP() << track << (render == &r ? "" : " with positions")
                             << ": the second pass was not prepared with the shared latency (the settle time ran out)";

    const int B = tried.blockSize;
    const auto phrases = tried.phrases();

    for (int i = 0; i < tried.numReceivers(); ++i)
        for (size_t p = 0; p < phrases.size(); ++p)
        {
            const int lookahead = tried.lookaheadSamplesOf (i), start = phrases[p].first * B, end = phrases[p].second * B;
            SCOPED_TRACE ("track " + DuckingScenario::receiverTrack (i) + ", the phrase from " + std::to_string (start)
                          + " to " + std::to_string (end));
            expectFullyDucked (r, tried, start + std::max (0, attackedWithin (tried) - lookahead), end, i);

            // Back before the next phrase's duck may begin (its lookahead and the window's margin).
            const int until = p + 1 < phrases.size() ? phrases[p + 1].first * B - lookahead - 2 * B : lastAligned (r, tried);
            const int expected = backAbove1Db (ref, withPositions, end, until, i);
            ASSERT_GE (expected, end) << "the render with positions is not back before the next phrase";
            const int back = backAbove1Db (r, tried, end, until, i);
            ASSERT_GE (back, end) << "the music is not back before the next phrase";
            EXPECT_LE (back, expected + 1024 + B) << "back " << back - end << " samples after the voice, against "
                                                  << expected - end << " with positions";
        }
}

// The sends on one bus number, each block played in pieces so short that more than a slot's 256
// levels arrive per buffer, against the same sends in whole buffers: from one buffer after the
// reference starts ducking the music is ducked to the phrase's end, and fully from the attack's
// end (which may come a buffer later than the reference's) for as long as the receiver reaches
// back over its window. That reach is the README's limit: the levels per buffer (a send merges
// pieces shorter than a sixteenth of its buffer into at most 16 levels), times the lookahead in
// buffers plus 4, within 4,289 per bus number; beyond it the duck ends early by the part of the
// window not covered.
TEST_P (VoiceCrowdedOutOfItsBusNumber, MusicIsDuckedThroughThePhraseAsInWholeBuffers)
{
    const auto& c = GetParam();
    auto inPieces = DuckingScenario::between (c.pair.send, c.pair.receiver, c.lookaheadChoice);
    inPieces.blockSize = c.blockSize;
    speakBetween (inPieces, 1.5, 2.5);
    inPieces.seconds = (inPieces.voiceEndBlock * c.blockSize + inPieces.latencySamples()) / (double) sampleRate + 0.25;
    inPieces.sendBuses.assign ((size_t) c.sends, 0);
    inPieces.everySendSpeaks = c.everySendSpeaks;
    auto wholeBuffers = inPieces;

    if (c.pieces.size() == 1)
    {
        inPieces.pieces = c.pieces[0];
    }
    else
    {
        juce::Array<juce::var> sizes;
        for (int size : c.pieces)
            sizes.add (size);
        inPieces.pieces = sizes;
    }

    const auto [r, ref] = renderBoth (inPieces, wholeBuffers);
    ASSERT_EQ (r.musicOut.getNumSamples(), inPieces.numSamples());

    const int B = c.blockSize, lookahead = inPieces.lookaheadSamples();
    const int start = inPieces.voiceStartBlock * B, end = inPieces.voiceEndBlock * B;
    int onset = start - lookahead - 2 * B;
    ASSERT_GE (onset, 0);
    while (onset < end && ref.alignedGainAt (wholeBuffers, onset) >= 1.0f)
        ++onset;
    ASSERT_LT (onset, lookahead > 0 ? start : end) << "the reference never ducks ahead of the voice";

    const int shortest = *std::min_element (c.pieces.begin(), c.pieces.end());
    const int levelsPerBuffer = c.sends * std::min (16, B / shortest + 1);
    const int needed = levelsPerBuffer * (lookahead / B + 4);
    const int shortBy = std::max (0, needed - 4289) * B / levelsPerBuffer;

    expectBelowUnity (r, inPieces, onset + B, end - shortBy);
    expectFullyDucked (r, inPieces, start + std::max (0, attackedWithin (inPieces) + B - lookahead), end - shortBy);
}

INSTANTIATE_TEST_SUITE_P (Pairs, TimelineThatStandsStill, ::testing::ValuesIn (standstillCases()),
                          [] (const auto& info) { return caseName (info.param); });
INSTANTIATE_TEST_SUITE_P (Pairs, MoreLevelsPerBufferThanASlotHolds, ::testing::ValuesIn (crowdedCases()),
                          [] (const auto& info) { return caseName (info.param); });
INSTANTIATE_TEST_SUITE_P (Pairs, ShorterLookaheadWhereThePositionStandsStill, ::testing::ValuesIn (besideALongerLookaheadCases()),
                          [] (const auto& info) { return caseName (info.param); });
INSTANTIATE_TEST_SUITE_P (Pairs, VoiceCrowdedOutOfItsBusNumber, ::testing::ValuesIn (piecesCases()),
                          [] (const auto& info) { return caseName (info.param); });
