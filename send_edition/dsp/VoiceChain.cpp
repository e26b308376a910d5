#include "send_edition/dsp/VoiceChain.h"

#include <algorithm>

namespace kestrova::send_edition
{
void VoiceChain::prepare (double sampleRate, int numChannels)
{
    compressor.prepare (sampleRate);
    equaliser.prepare (sampleRate, numChannels);
}

void VoiceChain::process (float* const* channels, int numChannels, int numSamples, const VoiceSettings& s) noexcept
{
    if (! (s.compressorOn && s.equaliserOn))
    {
        if (s.compressorOn)
            compressor.process (channels, numChannels, numSamples, s.compressor);
        if (s.equaliserOn)
            equaliser.process (channels, numChannels, numSamples, s.equaliser);
        return;
    }

    compressor.beginBlock (s.compressor);
    equaliser.design (s.equaliser);
    auto cascade = numChannels == 2 && channels != nullptr ? equaliser.stereoCascade (0) : std::nullopt;
    if (! cascade)
    {
        if (s.compressorFirst)
        {
            compressor.process (channels, numChannels, numSamples, s.compressor);
            equaliser.filter (channels, numChannels, numSamples);
        }
        else
        {
            equaliser.filter (channels, numChannels, numSamples);
            compressor.process (channels, numChannels, numSamples, s.compressor);
        }
        return;
    }

    if (s.compressorFirst)
        compressThenEqualise (channels, numSamples, *cascade);
    else
        equaliseThenCompress (channels, numSamples, *cascade);
    cascade->finish();
}

// Chunk k is equalised in the same loop as the smoothing of chunk k + 1 runs: two independent
// recursions that the processor overlaps. The order of operations within each stays that of
// the compressor over the block followed by the equaliser over the block.
void VoiceChain::compressThenEqualise (float* const* ch, int numSamples, StereoCascade& cascade) noexcept
{
    constexpr int chunk = CompressorState::kChunk;
    float reduction[2][chunk];
    float* l = ch[0];
    float* r = ch[1];
    auto length = [numSamples] (int start) { return std::min (CompressorState::kChunk, numSamples - start); };

    if (numSamples <= 0)
        return;
    auto smoothing = compressor.smoother();
    compressor.detect (ch, 2, 0, length (0), reduction[0]);
    for (int i = 0; i < length (0); ++i)
        reduction[0][i] = smoothing.step (reduction[0][i]);

    for (int start = 0, k = 0; start < numSamples; start += chunk, ++k)
    {
        const int n = length (start);
        compressor.gainReductionDb = smoothing.g;
        compressor.apply (ch, 2, start, n, reduction[k % 2]);

        const int nextStart = start + chunk;
        const int m = nextStart < numSamples ? length (nextStart) : 0;
        float* next = reduction[(k + 1) % 2];
        if (m > 0)
            compressor.detect (ch, 2, nextStart, m, next);

        const int both = std::min (n, m);
        int i = 0;
        for (; i < both; ++i)
        {
            next[i] = smoothing.step (next[i]);
            cascade.tick (l[start + i], r[start + i]);
        }
        for (int j = i; j < n; ++j)
            cascade.tick (l[start + j], r[start + j]);
        for (int j = i; j < m; ++j)
            next[j] = smoothing.step (next[j]);
    }
    compressor.gainReductionDb = smoothing.g;
}

// The mirror image: chunk k + 1 is equalised while the smoothing of chunk k runs.
void VoiceChain::equaliseThenCompress (float* const* ch, int numSamples, StereoCascade& cascade) noexcept
{
    constexpr int chunk = CompressorState::kChunk;
    float reduction[chunk];
    float* l = ch[0];
    float* r = ch[1];
    auto length = [numSamples] (int start) { return std::min (CompressorState::kChunk, numSamples - start); };

    if (numSamples <= 0)
        return;
    for (int i = 0; i < length (0); ++i)
        cascade.tick (l[i], r[i]);

    auto smoothing = compressor.smoother();
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = length (start);
        compressor.detect (ch, 2, start, n, reduction);

        const int nextStart = start + chunk;
        const int m = nextStart < numSamples ? length (nextStart) : 0;
        const int both = std::min (n, m);
        int i = 0;
        for (; i < both; ++i)
        {
            reduction[i] = smoothing.step (reduction[i]);
            cascade.tick (l[nextStart + i], r[nextStart + i]);
        }
        for (int j = i; j < n; ++j)
            reduction[j] = smoothing.step (reduction[j]);
        for (int j = i; j < m; ++j)
            cascade.tick (l[nextStart + j], r[nextStart + j]);

        compressor.apply (ch, 2, start, n, reduction);
    }
    compressor.gainReductionDb = smoothing.g;
}
} // namespace kestrova::send_edition
