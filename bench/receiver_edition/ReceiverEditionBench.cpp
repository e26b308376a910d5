// processBlock of the edition receiver at 48 kHz stereo with the carve on and 100 ms of lookahead,
// at 64- and 512-sample blocks, alone or with four sends (one per bus number) publishing on a
// private bus. Real-time factor = audio seconds per second spent in processBlock (counter "xRT").
#include "bus/BusRing.h"
#include "platform/NamedSharedMemory.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/support/HostSide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <unistd.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kLookahead100Ms = 2; // index of "100 ms" among the lookahead choices

// Arguments: carve (0/1), block size, number of live sends (0 to 4), and whether the sends take
// turns ducking the receiver (1) or publish levels below its threshold (0: the bus read alone).
void processBlock (benchmark::State& state)
{
    const auto carve = state.range (0) != 0;
    const auto block = static_cast<int> (state.range (1));
    const auto liveSends = static_cast<int> (state.range (2));
    const auto ducking = state.range (3) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    kestrova::receiver_edition::KestrovaReceiverAudioProcessor receiver;
    kestrova::bus::SharedAudioBusConnection sends;
    kestrova::testing::TestPlayHead playHead;
    receiver.setPlayHead (&playHead);
    kestrova::testing::setPlain (receiver.parameters, "eq_carve", carve ? 1.0f : 0.0f);
    kestrova::testing::setPlain (receiver.parameters, "lookahead", kLookahead100Ms);
    receiver.setRateAndBufferSizeDetails (kRate, block);
    receiver.prepareToPlay (kRate, block);

    juce::AudioBuffer<float> music (2, block), buffer (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            music.setSample (c, i, 0.25f * std::sin (0.05f * static_cast<float> (i + c)));
    juce::MidiBuffer midi;
    int64_t blocks = 0;
    const int64_t blocksPerPhase = 30720 / block; // 0.64 s
    // Only processBlock is timed (manual time): the sends' publishing is their own work.
    for (auto _ : state)
    {
        // Sends taking turns with pauses: the envelope settles, releases and attacks.
        for (int bus = 0; bus < liveSends; ++bus)
        {
            const auto loud = ducking && ((blocks / blocksPerPhase) + bus) % 5 == 0; // one phase in five is silent
            const float peaks[2] { loud ? 0.5f : 0.001f, loud ? 0.4f : 0.001f };
            kestrova::bus::publishPeaks (sends, bus, playHead.position, block, peaks);
        }
        buffer.makeCopyOf (music, true);

        const auto start = std::chrono::steady_clock::now();
        receiver.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        playHead.position += block;
        ++blocks;
    }
    // Audio seconds per second of processBlock time.
    state.counters["xRT"] = benchmark::Counter (static_cast<double> (blocks) * block / kRate,
                                                benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "carve", "block", "sends", "ducking" })
    ->Args ({ 1, 64, 0, 0 })
    ->Args ({ 1, 64, 4, 0 })
    ->Args ({ 1, 64, 4, 1 })
    ->Args ({ 1, 512, 0, 0 })
    ->Args ({ 1, 512, 4, 0 })
    ->Args ({ 1, 512, 4, 1 })
    ->Args ({ 0, 512, 4, 1 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    kestrova::platform::setSharedMemoryNamePrefix ("rxbench" + std::to_string (::getpid()));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
