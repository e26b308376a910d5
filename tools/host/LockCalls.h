#pragma once

// Counts the mutex locks that a plug-in's code takes on a thread while a scope is open, the way
// HeapCalls counts its heap calls: the host's own pthread_mutex_lock/trylock/unlock come before the
// C library's in the dynamic linker's lookup, so a bundle's locks land here too (JUCE's
// CriticalSection, std::mutex), and a lock counts when the bundle's code is on the calling stack
// (the host's own side of a process call, JUCE's VST3 hosting, takes locks of its own).
// A lock taken while the thread holds another counted one is nested: around a VST3 process call
// that tells the plug-in's own locks, which its processBlock takes under the wrapper's callback
// lock, from that callback lock itself. Only where the C library is glibc and no sanitizer owns the
// mutex functions; elsewhere nothing is counted and isAvailable() says so.

#include "tools/host/HeapCalls.h"

#include <cstdint>

namespace kestrova::host
{
struct LockCalls
{
    int64_t locks = 0;  // every lock taken (a successful trylock included)
    int64_t nested = 0; // of those, the ones taken while holding another counted one

    static bool isAvailable() noexcept;
};

// Adds to `into` the locks that the calling thread takes with code of `module` on its stack, until
// destroyed. Scopes do not nest.
class ScopedLockCounting
{
public:
    ScopedLockCounting (LockCalls& into, LoadedModule module) noexcept;
    ~ScopedLockCounting();

    ScopedLockCounting (const ScopedLockCounting&) = delete;
    ScopedLockCounting& operator= (const ScopedLockCounting&) = delete;
};
} // namespace kestrova::host
