// processBlock of the edition receiver at 48 kHz stereo, 512-sample blocks, with four sends
// publishing on a private bus. Real-time factor = audio seconds per second spent in processBlock
// (counter "xRT").
#include "bus/BusRing.h"
#include "platform/NamedSharedMemory.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <unistd.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

class PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        info.setIsPlaying (true);
        return info;
    }
    int64_t position = 0;
};

void processBlock (benchmark::State& state)
{
    const auto carve = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    kestrova::receiver_edition::KestrovaReceiverAudioProcessor receiver;
    kestrova::bus::SharedAudioBusConnection sends;
    PlayHead playHead;
    receiver.setPlayHead (&playHead);
    auto* eqCarve = receiver.parameters.getParameter ("eq_carve");
    eqCarve->setValueNotifyingHost (carve ? 1.0f : 0.0f);
    receiver.setRateAndBufferSizeDetails (kRate, kBlock);
    receiver.prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<float> music (2, kBlock), buffer (2, kBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            music.setSample (c, i, 0.25f * std::sin (0.05f * static_cast<float> (i + c)));
    juce::MidiBuffer midi;
    int64_t blocks = 0;
    // Only processBlock is timed (manual time): the sends' publishing is their own work.
    for (auto _ : state)
    {
        // Four sends taking turns with pauses: the envelope settles, releases and attacks.
        for (int bus = 0; bus < 4; ++bus)
        {
            const auto loud = ((blocks / 60) + bus) % 5 == 0; // one phase in five is silent
            const float peaks[2] { loud ? 0.5f : 0.001f, loud ? 0.4f : 0.001f };
            kestrova::bus::publishPeaks (sends, bus, playHead.position, kBlock, peaks);
        }
        buffer.makeCopyOf (music, true);

        const auto start = std::chrono::steady_clock::now();
        receiver.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        playHead.position += kBlock;
        ++blocks;
    }
    // Audio seconds per second of processBlock time.
    state.counters["xRT"] = benchmark::Counter (static_cast<double> (blocks) * kBlock / kRate,
                                                benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)->Arg (1)->Arg (0)->ArgName ("carve")->UseManualTime()->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    kestrova::platform::setSharedMemoryNamePrefix ("rxbench" + std::to_string (::getpid()));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
