// processBlock must not allocate or take a lock: operator new and pthread_mutex_lock are counted
// while the flag is up. Its own executable, because it replaces the global operator new.
#include "send/KestrovaSendAudioProcessor.h"
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void* countedAllocation (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct Counting
{
    Counting() { counting = true; }
    ~Counting() { counting = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (counting)
        locks.fetch_add (1);
    return next (mutex);
}

// Both roads, 50 blocks each, with the bus attached and the lookahead delay running.
int allocationsOrLocksWhileProcessing (juce::AudioProcessor& processor)
{
    kestrova::test::prepare (processor, 48000.0, 512);
    auto buffer = kestrova::test::makeBuffer (2, 512, [] (int, int i) { return (i % 17) * 0.05f - 0.4f; });
    juce::MidiBuffer midi;
    allocations = 0;
    locks = 0;
    {
        Counting scope;
        for (int block = 0; block < 50; ++block)
        {
            processor.processBlock (buffer, midi);
            processor.processBlockBypassed (buffer, midi);
        }
    }
    return allocations.load() + locks.load();
}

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
