// No allocation and no lock on the audio thread of either receiver generation: operator new and
// pthread_mutex_lock are counted around each process call.
#include "receiver/KestrovaReceiverAudioProcessor.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/receiver_edition/ProcessorTestSupport.h"

#include "tests/support/AudioThreadCounters.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace
{
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
}

TEST (ReceiverEditionAudioThread, TheCountersSeeAllocationsAndLocks)
{
    const auto counts = countDuring ([] {
        int* volatile allocated = new int (1);
        delete allocated;
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    });
    EXPECT_GE (counts.allocations, 1);
    EXPECT_GE (counts.locks, 1);
}

namespace
{
// Every road of one receiver generation, with the counters on around each process call only.
template <typename Processor>
void driveEveryRoad()
{
    AudioThreadCounts total;
    const auto add = [&total] (AudioThreadCounts c) { total.allocations += c.allocations; total.locks += c.locks; };
    Processor p;
    TestPlayHead playHead;
    TestSendWriter send;
    p.setPlayHead (&playHead);
    setPlain (p.parameters, "lookahead", 2.0f);
    if (p.parameters.getParameter ("eq_carve") != nullptr) // the edition's carve
        setPlain (p.parameters, "eq_carve", 1.0f);
    setPlain (p.parameters, "sync_enabled", 1.0f);
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    // Changed before the first block: reported at once, and the first block takes the new delay.
    setPlain (p.parameters, "lookahead", 5.0f);
    p.handleAsyncUpdate();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 200; ++b)
    {
        send.publish (playHead.position, 512, b % 40 < 20 ? 0.9f : 0.0f, 0.5f);
        buffer.clear();
        buffer.setSample (0, 3, 0.5f);
        if (b == 50)
            setPlain (p.parameters, "amount", 25.0f); // a pending push runs in the next block
        if (b == 120)
            setPlain (p.parameters, "bypass", 1.0f);
        if (b == 140)
            setPlain (p.parameters, "bypass", 0.0f);

        add (countDuring ([&] {
            if (b % 50 == 49)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
        }));
        playHead.position += 512;
    }
    EXPECT_EQ (p.getDelayLine().getDelaySamples(), 48000);
    // A block longer than announced is still handled in place.
    juce::AudioBuffer<float> longBlock (2, 20000);
    longBlock.clear();
    add (countDuring ([&] { p.processBlock (longBlock, midi); }));

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
}
} // namespace

TEST (ReceiverEditionAudioThread, NoAllocationNoLockInAnyRoad)
{
    driveEveryRoad<receiver_edition::KestrovaReceiverAudioProcessor>();
}

TEST (FirstGenerationReceiverAudioThread, NoAllocationNoLockInAnyRoad)
{
    driveEveryRoad<receiver::KestrovaReceiverAudioProcessor>();
}
