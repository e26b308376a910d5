#pragma once

#include <vector>

namespace kestrova::test
{
// An independent model of what a receiver does to a constant input when one send publishes a
// voice: which blocks see the voice through the bus window, and the gain curve that follows
// (raised-cosine attack, Bezier-shaped release, 5 ms one-pole smoothing, amount in dB). Written
// from the published formulas, not from the plug-ins' code.
struct DuckSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double attackMs = 5.0; // up to 70 ms, where both generations' attack lengths agree
    double releaseMs = 50.0;
    double amountDb = 15.0;
    int lookaheadSamples = 0;
    // The receiver's delay when another receiver's larger lookahead sets it: the window then ends
    // this delay less the lookahead behind the play head.
    int delaySamples = 0;
};

// Full attack length in samples (5.841121495327103 x the setting up to 70 ms).
double attackSamplesFor (const DuckSettings& s);

// Full release length in samples: the setting shortened by 1.618, times 5.995203836930456.
double releaseSamplesFor (const DuckSettings& s);

// Whether receiver block j ducks: some loud send block k lies in its window
// [jB - behind - lookahead - 1.5B, jB - behind + 1.5B], behind = max(0, delay - lookahead), and
// was already written (k < j, or k == j when the send ran first in that block).
std::vector<bool> duckingBlocks (const DuckSettings& s, const std::vector<bool>& loudSendBlocks, bool sendRunsFirst);

// Linear gain per output sample for the given ducking decision per block.
std::vector<float> expectedGain (const DuckSettings& s, const std::vector<bool>& duckingPerBlock, int numSamples);

// The release shape: y on the Bezier (0,0) (0.24,0.23) (0.35,1) (1,1) at x = t.
double releaseShape (double t);
} // namespace kestrova::test
