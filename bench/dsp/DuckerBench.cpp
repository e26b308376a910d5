// The plain DSP per 512-sample stereo block at 48 kHz: the edition ducker without the carve, with
// it, and with its frequency automated every block (so that it always glides), its sidechain
// alternating so the envelope attacks, holds and releases; and the delay line.
#include "common/dsp/Ducker.h"
#include "common/dsp/LookaheadDelayLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 512;

struct StereoBlock
{
    StereoBlock()
    {
        for (int i = 0; i < kBlock; ++i)
            left[static_cast<size_t> (i)] = right[static_cast<size_t> (i)] = 0.25f * std::sin (0.05f * static_cast<float> (i));
    }
    std::vector<float> left = std::vector<float> (kBlock), right = std::vector<float> (kBlock);
    float* channels[2] { left.data(), right.data() };
};

void duckerProcess (benchmark::State& state)
{
    kestrova::common::Ducker ducker;
    ducker.prepare (48000.0, kBlock);
    kestrova::common::Ducker::Settings settings;
    settings.eqCarve = state.range (0) != 0;
    ducker.setParameters (settings);
    ducker.reset();
    StereoBlock block;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        if (state.range (0) == 2)
        {
            settings.carveFrequency = blocks % 2 == 0 ? 200.0f : 8000.0f;
            ducker.setParameters (settings);
        }
        ducker.process ((blocks / 100) % 2 == 0 ? 0.5f : 0.0f, block.channels, 2, kBlock);
        benchmark::DoNotOptimize (block.left.data());
        ++blocks;
    }
    state.counters["xRT"] = benchmark::Counter (static_cast<double> (blocks) * kBlock / 48000.0, benchmark::Counter::kIsRate);
}

void delayLineProcess (benchmark::State& state)
{
    kestrova::common::LookaheadDelayLine line;
    line.prepare (9600);
    StereoBlock block;
    for (auto _ : state)
    {
        line.process (block.channels, 2, kBlock, 2);
        benchmark::DoNotOptimize (block.left.data());
    }
}
} // namespace

BENCHMARK (duckerProcess)->Arg (1)->Arg (0)->Arg (2)->ArgName ("carve")->Unit (benchmark::kMicrosecond);
BENCHMARK (delayLineProcess)->Unit (benchmark::kMicrosecond);
