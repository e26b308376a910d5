// No allocation and no lock on the audio thread of either receiver generation: operator new and
// pthread_mutex_lock are counted while a flag on the calling thread is set around processBlock.
#include "receiver/KestrovaReceiverAudioProcessor.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"
#include "tests/receiver_edition/ProcessorTestSupport.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (counting)
        ++locks;
    return real (mutex);
}

using namespace kestrova;
using namespace kestrova::testing;

namespace
{
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
}

TEST (ReceiverEditionAudioThread, TheCountersSeeAllocationsAndLocks)
{
    counting = true;
    int* volatile allocated = new int (1);
    delete allocated;
    {
        juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    counting = false;
    EXPECT_GE (allocations.exchange (0), 1);
    EXPECT_GE (locks.exchange (0), 1);
}

namespace
{
// Every road of one receiver generation, with the counters on around each process call only.
template <typename Processor>
void driveEveryRoad()
{
    allocations = 0;
    locks = 0;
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

        counting = true;
        if (b % 50 == 49)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        counting = false;
        playHead.position += 512;
    }
    // A block longer than announced is still handled in place.
    juce::AudioBuffer<float> longBlock (2, 20000);
    longBlock.clear();
    counting = true;
    p.processBlock (longBlock, midi);
    counting = false;

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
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
