/*
 * Counts heap allocations and mutex locks per thread. It replaces the program's global operator
 * new and delete with malloc and free wrappers, and it interposes pthread_mutex_lock, which counts
 * the lock and then forwards to the definition it hides. The counters and the on switch are
 * thread-local, so only calls made on the thread that opened a ScopedAudioThreadCounting are
 * counted. Under ThreadSanitizer the lock interposer is left out.
 */
#include "tests/support/AudioThreadCounters.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local kestrova::testing::AudioThreadCounts counted;

void* countedAllocation (std::size_t size)
{
    if (counting)
        ++counted.allocations;
    // A zero-size request becomes a one-byte malloc, so new still returns a distinct non-null
    // pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Turns the throwing allocator's bad_alloc into nullptr, as a nothrow new must; the allocation is
// counted just the same.
void* countedAllocation (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocation (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace

namespace kestrova::testing
{
// Scopes do not nest: a new scope zeroes the counts, and the end of any scope turns counting off
// for the whole thread.
ScopedAudioThreadCounting::ScopedAudioThreadCounting()
{
    counted = {};
    counting = true;
}

ScopedAudioThreadCounting::~ScopedAudioThreadCounting() { counting = false; }

AudioThreadCounts ScopedAudioThreadCounting::counts() const { return counted; }
} // namespace kestrova::testing

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t& tag) noexcept { return countedAllocation (size, tag); }
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return countedAllocation (size, tag); }
// Every delete form, sized and nothrow included, releases with free, matching the malloc behind
// every new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

#if ! defined(__SANITIZE_THREAD__)
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Resolved once, on the first lock; RTLD_NEXT finds the definition that this one hides.
    static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (counting)
        ++counted.locks;
    return next (mutex);
}
#endif
