// processBlock of the edition send at 48 kHz stereo, 512 samples (whole, or in pieces). Real-time factor = block
// duration (10.667 ms) / time per iteration; the "x_realtime" counter reports it.
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "send_edition/dsp/Compressor.h"
#include "send_edition/dsp/Equaliser.h"

#include "platform/NamedSharedMemory.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

// Both channels carry the same 0.5-amplitude sine, with channel 1 shifted up by 0.01 so the two
// differ. Each iteration copies this source afresh, so every block processed is identical rather
// than the previous block's output.
juce::AudioBuffer<float> voiceBlock()
{
    juce::AudioBuffer<float> b (2, kBlock);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            b.setSample (ch, i, 0.5f * std::sin (0.05f * float (i)) + 0.01f * float (ch));
    return b;
}

void reportRealTime (benchmark::State& state)
{
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time. With 512 / 48000 = 0.010667 s of audio per iteration, an iteration of 0.1 ms
    // reads as about 107.
    state.counters["x_realtime"] = benchmark::Counter (double (kBlock) / kSampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}

// Whole blocks, or (piece below kBlock) each block played in pieces of that many samples, as
// hosts do that cut their buffers at automation points; the time is per whole block either way.
void processBlock (benchmark::State& state, bool compressor, bool equaliser, bool preProcess, int piece = kBlock)
{
    kestrova::send_edition::KestrovaSendAudioProcessor processor;
    // Sets each toggle by its normalised value, 1 for on and 0 for off.
    auto set = [&] (const char* id, bool on) { processor.parameters.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f); };
    set ("compEnabled", compressor);
    set ("eqEnabled", equaliser);
    set ("preProcess", preProcess);
    processor.setLookaheadMs (100);
    // Sets what getSampleRate and getBlockSize report to the values prepareToPlay then receives,
    // as a host does before preparing.
    processor.setRateAndBufferSizeDetails (kSampleRate, kBlock);
    processor.prepareToPlay (kSampleRate, kBlock);

    const auto source = voiceBlock();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        if (piece >= kBlock)
            processor.processBlock (buffer, midi);
        else
        {
            // With a piece of 64 a block takes 8 calls, and with 8 it takes 64. The min keeps a
            // last piece within the block when the piece does not divide 512: a piece of 100 would
            // end with 12 samples.
            for (int start = 0; start < kBlock; start += piece)
            {
                // Refers to the buffer's own channel memory from sample start on, without copying,
                // so the pieces process the block in place.
                juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, start, std::min (piece, kBlock - start));
                processor.processBlock (part, midi);
            }
        }
        // Keeps the processed samples observable, so the work is not optimised away.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state);
}

void BM_ProcessBlock_CompressorAndEqualiser (benchmark::State& s) { processBlock (s, true, true, true); }
void BM_ProcessBlock_Plain (benchmark::State& s) { processBlock (s, false, false, false); }
// The plain send played in pieces of range(0) samples.
void BM_ProcessBlock_PlainInPieces (benchmark::State& s) { processBlock (s, false, false, false, static_cast<int> (s.range (0))); }

void BM_Compressor (benchmark::State& state)
{
    kestrova::send_edition::CompressorState compressor;
    compressor.prepare (kSampleRate);
    const auto source = voiceBlock();
    juce::AudioBuffer<float> buffer (2, kBlock);
    // Flushes denormal floats to zero for this scope, so tiny decaying values do not slow the
    // loop.
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        // The braces pass value-initialised settings to the compressor.
        compressor.process (buffer.getArrayOfWritePointers(), 2, kBlock, {});
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state);
}

void BM_Equaliser (benchmark::State& state)
{
    kestrova::send_edition::ThreeBandEqualiser equaliser;
    equaliser.prepare (kSampleRate, 2);
    kestrova::send_edition::EqualiserSettings settings;
    settings.peakGain = 6.0f;
    const auto source = voiceBlock();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        equaliser.process (buffer.getArrayOfWritePointers(), 2, kBlock, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTime (state);
}
} // namespace

BENCHMARK (BM_ProcessBlock_CompressorAndEqualiser);
BENCHMARK (BM_ProcessBlock_Plain);
BENCHMARK (BM_ProcessBlock_PlainInPieces)->Arg (8)->Arg (64);
BENCHMARK (BM_Compressor);
BENCHMARK (BM_Equaliser);

int main (int argc, char** argv)
{
    // A bus of its own: never meet a user's plug-ins.
    kestrova::platform::setSharedMemoryNamePrefix ("bench" + std::to_string (::getpid()));
    // One JUCE initialisation spans every benchmark that builds a processor.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
