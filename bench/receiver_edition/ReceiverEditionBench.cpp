// processBlock of the edition receiver at 48 kHz stereo with the carve on and 100 ms or 1000 ms of
// lookahead, at 64- and 512-sample blocks, alone or with four sends publishing on a private bus,
// one per bus number or all four on one number (four entries per block in one slot, so the
// window reaches back past what the slot still holds), with the host's positions or without them
// (the position standing still at 0 on every block, as a VST3 host without a process context
// shows it, and the sends stamping their levels there too). Real-time factor = audio seconds per
// second spent in processBlock (counter "xRT").
#include "bus/BusRing.h"
#include "platform/NamedSharedMemory.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/support/HostSide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kLookahead100Ms = 2;  // indices among the lookahead choices
constexpr int kLookahead1000Ms = 5;

// Arguments: carve (0/1), block size, number of live sends (0 to 4), whether the sends take turns
// ducking the receiver (1) or publish levels below its threshold (0: the bus read alone), the
// lookahead (100 or 1000 ms), whether the sends share bus number 1 (1) or take one each (0) and
// whether the host gives positions (1) or none (0: the play head stays at 0).
void processBlock (benchmark::State& state)
{
    const auto carve = state.range (0) != 0;
    const auto block = static_cast<int> (state.range (1));
    const auto liveSends = static_cast<int> (state.range (2));
    const auto ducking = state.range (3) != 0;
    const auto lookaheadMs = state.range (4);
    const auto oneBusNumber = state.range (5) != 0;
    const auto positions = state.range (6) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    kestrova::receiver_edition::KestrovaReceiverAudioProcessor receiver;
    kestrova::bus::SharedAudioBusConnection sends;
    kestrova::testing::TestPlayHead playHead;
    receiver.setPlayHead (&playHead);
    kestrova::testing::setPlain (receiver.parameters, "eq_carve", carve ? 1.0f : 0.0f);
    kestrova::testing::setPlain (receiver.parameters, "lookahead", lookaheadMs == 1000 ? kLookahead1000Ms : kLookahead100Ms);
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
            kestrova::bus::publishPeaks (sends, oneBusNumber ? 0 : bus, playHead.position, block, peaks);
        }
        buffer.makeCopyOf (music, true);

        const auto start = std::chrono::steady_clock::now();
        receiver.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        if (positions)
            playHead.position += block;
        ++blocks;
    }
    // Audio seconds per second of processBlock time.
    state.counters["xRT"] = benchmark::Counter (static_cast<double> (blocks) * block / kRate,
                                                benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)
    ->ArgNames ({ "carve", "block", "sends", "ducking", "lookahead", "oneBus", "position" })
    ->Args ({ 1, 64, 0, 0, 100, 0, 1 })
    ->Args ({ 1, 64, 4, 0, 100, 0, 1 })
    ->Args ({ 1, 64, 4, 1, 100, 0, 1 })
    ->Args ({ 1, 512, 0, 0, 100, 0, 1 })
    ->Args ({ 1, 512, 4, 0, 100, 0, 1 })
    ->Args ({ 1, 512, 4, 1, 100, 0, 1 })
    ->Args ({ 0, 512, 4, 1, 100, 0, 1 })
    ->ArgsProduct ({ { 1 }, { 64, 512 }, { 0, 4 }, { 1 }, { 1000 }, { 0 }, { 1 } })
    ->Args ({ 1, 64, 4, 1, 1000, 1, 1 })
    ->Args ({ 1, 512, 4, 1, 1000, 1, 1 })
    // Without positions, beside the same cases with them above: alone, one number each, one shared.
    ->Args ({ 1, 64, 0, 1, 1000, 0, 0 })
    ->Args ({ 1, 64, 4, 1, 1000, 0, 0 })
    ->Args ({ 1, 64, 4, 1, 1000, 1, 0 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

#if defined(__linux__)
// Resident memory per receiver instance: counter "residentKbPerReceiver", the growth of the
// process's resident set over creating, preparing and playing a few blocks through 16 receivers at
// 64-sample blocks with 1000 ms (all of their memory touched), divided by 16. Run it alone
// (--benchmark_filter=resident): memory freed by earlier benchmarks would be reused.
long residentKb()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return resident * ::sysconf (_SC_PAGESIZE) / 1024;
}

void residentMemoryPerReceiver (benchmark::State& state)
{
    constexpr int kInstances = 16, kBlock = 64;
    juce::ScopedJuceInitialiser_GUI juce;
    kestrova::bus::SharedAudioBusConnection sends;
    kestrova::testing::TestPlayHead playHead;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    double perInstanceKb = 0.0;
    // One receiver first, outside the count: what the first instance of a process sets up once.
    kestrova::receiver_edition::KestrovaReceiverAudioProcessor first;
    first.prepareToPlay (kRate, kBlock);
    for (auto _ : state)
    {
        const auto before = residentKb();
        std::vector<std::unique_ptr<kestrova::receiver_edition::KestrovaReceiverAudioProcessor>> receivers;
        for (int i = 0; i < kInstances; ++i)
        {
            auto& receiver = *receivers.emplace_back (std::make_unique<kestrova::receiver_edition::KestrovaReceiverAudioProcessor>());
            receiver.setPlayHead (&playHead);
            kestrova::testing::setPlain (receiver.parameters, "lookahead", kLookahead1000Ms);
            receiver.setRateAndBufferSizeDetails (kRate, kBlock);
            receiver.prepareToPlay (kRate, kBlock);
        }
        for (int block = 0; block < 600; ++block)
        {
            const float peaks[2] { 0.5f, 0.5f };
            for (int bus = 0; bus < 4; ++bus)
                kestrova::bus::publishPeaks (sends, 0, playHead.position, kBlock, peaks);
            for (auto& receiver : receivers)
            {
                buffer.clear();
                receiver->processBlock (buffer, midi);
            }
            playHead.position += kBlock;
        }
        perInstanceKb = static_cast<double> (residentKb() - before) / kInstances;
    }
    state.counters["residentKbPerReceiver"] = perInstanceKb;
}
BENCHMARK (residentMemoryPerReceiver)->Iterations (1)->Unit (benchmark::kMillisecond);
#endif

int main (int argc, char** argv)
{
    kestrova::platform::setSharedMemoryNamePrefix ("rxbench" + std::to_string (::getpid()));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
