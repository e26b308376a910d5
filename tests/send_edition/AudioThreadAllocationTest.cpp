// processBlock must not allocate or take a lock: operator new and pthread_mutex_lock are counted
// around it. Its own executable, because the counters replace the global operator new.
#include "send/KestrovaSendAudioProcessor.h"
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

#include "tests/support/AudioThreadCounters.h"

namespace
{
// Both roads, 50 blocks each, with the bus attached and the lookahead delay running; the delay
// takes a new length between them, as after a lookahead followed while stopped.
template <typename Send>
int allocationsOrLocksWhileProcessing (Send& processor)
{
    kestrova::test::prepare (processor, 48000.0, 512);
    auto buffer = kestrova::test::makeBuffer (2, 512, [] (int, int i) { return (i % 17) * 0.05f - 0.4f; });
    juce::MidiBuffer midi;
    kestrova::testing::AudioThreadCounts counts;
    for (const int ms : { 0, 1000 })
    {
        if (ms > 0)
            processor.setLookaheadMs (ms);
        const auto c = kestrova::testing::countDuring ([&] {
            for (int block = 0; block < 25; ++block)
            {
                processor.processBlock (buffer, midi);
                processor.processBlockBypassed (buffer, midi);
            }
        });
        counts.allocations += c.allocations;
        counts.locks += c.locks;
    }
    EXPECT_EQ (processor.getDelaySamples(), 48000);
    return counts.allocations + counts.locks;
}
} // namespace

TEST (SendAudioThread, ProcessBlockNeitherAllocatesNorLocks)
{
    kestrova::test::usePrivateSharedMemory ("alloc");
    kestrova::send_edition::KestrovaSendAudioProcessor edition;
    for (const char* id : { "compEnabled", "eqEnabled", "preProcess" })
        edition.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
    edition.setLookaheadMs (20);
    EXPECT_EQ (allocationsOrLocksWhileProcessing (edition), 0);

    kestrova::send::KestrovaSendAudioProcessor firstGeneration;
    firstGeneration.setLookaheadMs (20);
    EXPECT_EQ (allocationsOrLocksWhileProcessing (firstGeneration), 0);
}
