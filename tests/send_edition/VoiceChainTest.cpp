// The chain's interleaved stereo path must give exactly what the compressor and the equaliser give
// one after the other over the block, for any block length and both orders.
#include "send_edition/dsp/VoiceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kestrova::send_edition;

namespace
{
// Builds a block of channels by n samples in which sample i stands for time t = i + offset, so
// consecutive calls with the offset advanced by n continue one signal across block boundaries with
// no seam.
std::vector<std::vector<float>> voice (int channels, int n, int offset)
{
    std::vector<std::vector<float>> x (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (n)));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const int t = i + offset;
            // Each channel is quieter than the one before it (0.7, 0.5, 0.3). The sine is gated:
            // for t from 0 to 1499 of every 3000 it plays at full level, and for the rest at 0.05
            // of it, so the compressor meets both loud passages and near silence.
            x[size_t (ch)][size_t (i)] = (0.7f - 0.2f * float (ch)) * std::sin (0.031f * float (t)) * (t % 3000 < 1500 ? 1.0f : 0.05f);
        }
    return x;
}

// Raw channel pointers into x; they stay valid only while none of x's vectors is resized or
// reallocated.
std::vector<float*> pointers (std::vector<std::vector<float>>& x)
{
    std::vector<float*> p;
    for (auto& ch : x)
        p.push_back (ch.data());
    return p;
}
} // namespace

TEST (VoiceChain, InterleavedPathEqualsStageAfterStage)
{
    VoiceSettings settings;
    settings.compressorOn = true;
    settings.equaliserOn = true;
    settings.compressor.compThreshold = 85.0f;
    settings.compressor.compMakeup = 3.0f;
    settings.equaliser.peakGain = 9.0f;
    settings.equaliser.lowShelfGain = -4.0f;
    settings.equaliser.highShelfGain = 5.0f;

    // Every combination gets a fresh chain and fresh reference stages, so no filter or envelope
    // state carries over from one case to the next.
    for (int channels : { 1, 2, 3 })
        for (bool compressorFirst : { true, false })
            for (int blockSize : { 1, 63, 64, 65, 200, 512 })
            {
                settings.compressorFirst = compressorFirst;
                VoiceChain chain;
                chain.prepare (48000.0, channels);
                CompressorState compressor;
                ThreeBandEqualiser equaliser;
                compressor.prepare (48000.0);
                equaliser.prepare (48000.0, channels);

                // The blocks cover at least samples 0 to 4095. With 63-sample blocks the last
                // offset is 4095, which gives 66 blocks; with 512-sample blocks there are 8.
                for (int offset = 0; offset < 4096; offset += blockSize)
                {
                    auto actual = voice (channels, blockSize, offset);
                    auto expected = actual;
                    auto a = pointers (actual);
                    auto e = pointers (expected);
                    chain.process (a.data(), channels, blockSize, settings);
                    if (compressorFirst)
                        compressor.process (e.data(), channels, blockSize, settings.compressor);
                    equaliser.process (e.data(), channels, blockSize, settings.equaliser);
                    if (! compressorFirst)
                        compressor.process (e.data(), channels, blockSize, settings.compressor);
                    // The comparison is exact, float for float, with no tolerance, so the chain
                    // must compute the same operations in the same order as the stages do.
                    ASSERT_EQ (actual, expected) << channels << " ch, block " << blockSize << ", compressor first "
                                                 << compressorFirst << ", offset " << offset;
                    // Gain reduction is checked after every block, so the chain must report the
                    // compressor's value for that same block.
                    ASSERT_EQ (chain.gainReductionDb(), compressor.gainReductionDb);
                }
            }
}

TEST (VoiceChain, OnlyTheEnabledStagesRun)
{
    VoiceChain chain;
    chain.prepare (48000.0, 2);
    auto x = voice (2, 256, 0);
    const auto before = x;
    auto p = pointers (x);
    // A default VoiceSettings is expected to leave every sample bit for bit unchanged.
    chain.process (p.data(), 2, 256, {});
    EXPECT_EQ (x, before);

    VoiceSettings makeupOnly;
    makeupOnly.compressorOn = true;
    makeupOnly.compressor.compThreshold = 0.0f; // -3 dB: nothing here reaches it for long
    makeupOnly.compressor.compMakeup = -100.0f;
    // The same chain processes the same, already passed block again, with only the compressor
    // stage enabled.
    chain.process (p.data(), 2, 256, makeupOnly);
    EXPECT_EQ (x[0][100], 0.0f); // make-up at -100 dB or below is silence
}
