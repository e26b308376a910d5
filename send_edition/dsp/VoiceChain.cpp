/*
 * Runs a compressor and the three-band equaliser over one block, in the order the settings choose.
 * When both are on and the block is stereo with a StereoCascade available, the two are interleaved
 * chunk by chunk so that the compressor's detector and smoother recursions run alongside the
 * equaliser's. Otherwise each stage processes the whole block in turn. The interleaved paths work
 * on local copies of the detector and smoother and write their final values back, so the next
 * block continues from them.
 */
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
    // With only one stage enabled, or neither, each enabled stage designs and processes the block
    // itself.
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
    // The cascade needs exactly two channels and all three bands designed and built for them;
    // otherwise both stages fall back to whole-block processing.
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

// Three recursions in one loop, one chunk apart, which the processor overlaps: the equaliser on
// chunk k, the smoothing of chunk k + 1 and the detector of chunk k + 2. Each still sees its samples
// in order, so the result is that of the compressor over the block followed by the equaliser.
void VoiceChain::compressThenEqualise (float* const* ch, int numSamples, StereoCascade& cascade) noexcept
{
    constexpr int chunk = CompressorState::kChunk;
    // Rounds up: for example, 100 samples in chunks of 32 give 4 chunks of 32, 32, 32 and 4
    // samples, and length is 0 past the end.
    const int chunks = (numSamples + chunk - 1) / chunk;
    auto length = [=] (int k) { return k < chunks ? std::min (chunk, numSamples - k * chunk) : 0; };
    float* l = ch[0];
    float* r = ch[1];
    auto mean = [l, r] (int i) { return (0.0f + l[i] + r[i]) * 0.5f; }; // the same as ÷ 2, without a divide
    // Three buffers rotate: slot k % 3 holds chunk k's gains, (k + 1) % 3 the chunk being smoothed
    // and (k + 2) % 3 the chunk being detected. Once chunk k is applied, its slot is reused for
    // chunk k + 3.
    float values[3][chunk];
    auto detection = compressor.detector();
    auto smoothing = compressor.smoother();

    for (int i = 0; i < length (0); ++i)
        values[0][i] = detection.step (mean (i));
    compressor.targetsFromMeanSquares (values[0], length (0));
    for (int i = 0; i < length (0); ++i)
    {
        values[0][i] = smoothing.step (values[0][i]);
        if (i < length (1))
            values[1][i] = detection.step (mean (chunk + i));
    }
    compressor.targetsFromMeanSquares (values[1], length (1));

    for (int k = 0; k < chunks; ++k)
    {
        const int start = k * chunk;
        // The gain is applied before the equaliser reads chunk k. Detection reads chunk k + 2,
        // which neither stage has touched yet.
        compressor.apply (ch, 2, start, length (k), values[k % 3]);
        float* smoothed = values[(k + 1) % 3];
        float* detected = values[(k + 2) % 3];
        const int toSmooth = length (k + 1);
        const int toDetect = length (k + 2);
        cascade.process (l + start, r + start, length (k), [&] (int i) {
            if (i < toSmooth)
                smoothed[i] = smoothing.step (smoothed[i]);
            if (i < toDetect)
                detected[i] = detection.step (mean (start + 2 * chunk + i));
        });
        compressor.targetsFromMeanSquares (detected, toDetect);
    }
    compressor.meanSquare = detection.ms;
    compressor.gainReductionDb = smoothing.g;
}

// The mirror image: the smoothing of chunk k, the detector of chunk k + 1 and the equaliser on
// chunk k + 2 share one loop.
void VoiceChain::equaliseThenCompress (float* const* ch, int numSamples, StereoCascade& cascade) noexcept
{
    constexpr int chunk = CompressorState::kChunk;
    const int chunks = (numSamples + chunk - 1) / chunk;
    auto length = [=] (int k) { return k < chunks ? std::min (chunk, numSamples - k * chunk) : 0; };
    float* l = ch[0];
    float* r = ch[1];
    auto mean = [l, r] (int i) { return (0.0f + l[i] + r[i]) * 0.5f; }; // the same as ÷ 2, without a divide
    // Two buffers suffice: slot k % 2 is smoothed and applied to chunk k, while slot (k + 1) % 2
    // is filled by detecting chunk k + 1.
    float values[2][chunk];
    auto detection = compressor.detector();
    auto smoothing = compressor.smoother();

    // Chunk 0 must be fully equalised before it is detected alongside chunk 1. When chunk 1 is
    // shorter, the rest of chunk 0 is detected afterwards.
    cascade.process (l, r, length (0));
    cascade.process (l + chunk, r + chunk, length (1), [&] (int i) { values[0][i] = detection.step (mean (i)); });
    for (int i = length (1); i < length (0); ++i)
        values[0][i] = detection.step (mean (i));
    compressor.targetsFromMeanSquares (values[0], length (0));

    for (int k = 0; k < chunks; ++k)
    {
        const int start = k * chunk;
        float* smoothed = values[k % 2];
        float* detected = values[(k + 1) % 2];
        const int toDetect = length (k + 1);
        const int toEqualise = length (k + 2);
        auto compress = [&] (int i) {
            smoothed[i] = smoothing.step (smoothed[i]);
            if (i < toDetect)
                detected[i] = detection.step (mean (start + chunk + i));
        };
        // Equalising chunk k + 2 carries the compressor work along. If that chunk is shorter or
        // absent, the loop below finishes the smoothing and detection.
        cascade.process (l + start + 2 * chunk, r + start + 2 * chunk, toEqualise, compress);
        for (int i = toEqualise; i < length (k); ++i)
            compress (i);
        compressor.targetsFromMeanSquares (detected, toDetect);
        // The gain is applied last, after detection of chunk k + 1 has read that chunk's equalised
        // but uncompressed samples.
        compressor.apply (ch, 2, start, length (k), smoothed);
    }
    compressor.meanSquare = detection.ms;
    compressor.gainReductionDb = smoothing.g;
}
} // namespace kestrova::send_edition
