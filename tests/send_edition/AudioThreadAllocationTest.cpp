// processBlock must not allocate or take a lock: operator new and pthread_mutex_lock are counted
// while the flag is up. Its own executable, because it replaces the global operator new.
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

TEST (SendEditionAudioThread, ProcessBlockNeitherAllocatesNorLocks)
{
    kestrova::test::usePrivateSharedMemory ("alloc");
    kestrova::send_edition::KestrovaSendAudioProcessor processor;
    for (const char* id : { "compEnabled", "eqEnabled", "preProcess" })
        processor.parameters.getParameter (id)->setValueNotifyingHost (1.0f);
    processor.setLookaheadMs (20);
    kestrova::test::prepare (processor, 48000.0, 512);

    auto buffer = kestrova::test::makeBuffer (2, 512, [] (int, int i) { return (i % 17) * 0.05f - 0.4f; });
    juce::MidiBuffer midi;
    {
        Counting scope;
        for (int block = 0; block < 50; ++block)
        {
            processor.processBlock (buffer, midi);
            processor.processBlockBypassed (buffer, midi);
        }
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (locks.load(), 0);
}
