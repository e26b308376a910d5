#include "tools/host/LockCalls.h"

#include <atomic>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define KESTROVA_COUNT_LOCK_CALLS 1
 #include <dlfcn.h>
 #include <pthread.h>
#else
 #define KESTROVA_COUNT_LOCK_CALLS 0
#endif

namespace
{
#if KESTROVA_COUNT_LOCK_CALLS
// The mutexes the thread took in the scope and still holds, innermost last (a recursive mutex
// taken again stands twice). Constant-initialised, so touching them needs no allocation even on a
// thread's first call; a lock taken deeper than this is counted but not tracked.
constexpr int kTracked = 32;
thread_local kestrova::host::LockCalls* countingInto = nullptr;
thread_local kestrova::host::LoadedModule countedModule;
thread_local const pthread_mutex_t* held[kTracked] {};
thread_local int numHeld = 0;

using MutexCall = int (*) (pthread_mutex_t*);

// The C library's own functions, looked up once (before main, see below) so that no lookup, which
// may lock and allocate, happens while counting.
MutexCall resolved (std::atomic<MutexCall>& slot, const char* name) noexcept
{
    auto call = slot.load (std::memory_order_acquire);
    if (call == nullptr)
    {
        call = reinterpret_cast<MutexCall> (dlsym (RTLD_NEXT, name));
        slot.store (call, std::memory_order_release);
    }
    return call;
}

std::atomic<MutexCall> libcLock { nullptr }, libcTryLock { nullptr }, libcUnlock { nullptr };

[[maybe_unused]] const bool resolvedBeforeMain = resolved (libcLock, "pthread_mutex_lock") != nullptr
                                                 && resolved (libcTryLock, "pthread_mutex_trylock") != nullptr
                                                 && resolved (libcUnlock, "pthread_mutex_unlock") != nullptr;

void noteTaken (const pthread_mutex_t* mutex) noexcept
{
    auto* into = countingInto;
    if (into == nullptr)
        return;

    // Not counting while the stack is walked, in case the walk locks.
    countingInto = nullptr;
    const bool counted = countedModule.isOnTheCallingStack();
    countingInto = into;
    if (! counted)
        return;

    ++into->locks;
    if (numHeld > 0)
        ++into->nested;
    if (numHeld < kTracked)
        held[numHeld++] = mutex;
}

void noteReleased (const pthread_mutex_t* mutex) noexcept
{
    if (countingInto == nullptr)
        return;
    // Only counted locks are tracked; releasing any other changes nothing.
    for (int i = numHeld - 1; i >= 0; --i)
    {
        if (held[i] == mutex)
        {
            for (int j = i; j + 1 < numHeld; ++j)
                held[j] = held[j + 1];
            --numHeld;
            return;
        }
    }
}
#endif
} // namespace

namespace kestrova::host
{
bool LockCalls::isAvailable() noexcept { return KESTROVA_COUNT_LOCK_CALLS != 0; }

#if KESTROVA_COUNT_LOCK_CALLS
ScopedLockCounting::ScopedLockCounting (LockCalls& into, LoadedModule module) noexcept
{
    numHeld = 0;
    countedModule = module;
    countingInto = module.base != nullptr ? &into : nullptr;
}

ScopedLockCounting::~ScopedLockCounting()
{
    countingInto = nullptr;
    countedModule = {};
}
#else
ScopedLockCounting::ScopedLockCounting (LockCalls&, LoadedModule) noexcept {}
ScopedLockCounting::~ScopedLockCounting() = default;
#endif
} // namespace kestrova::host

#if KESTROVA_COUNT_LOCK_CALLS
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    const int result = resolved (libcLock, "pthread_mutex_lock") (mutex);
    if (result == 0)
        noteTaken (mutex);
    return result;
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    const int result = resolved (libcTryLock, "pthread_mutex_trylock") (mutex);
    if (result == 0)
        noteTaken (mutex);
    return result;
}

int pthread_mutex_unlock (pthread_mutex_t* mutex)
{
    noteReleased (mutex);
    return resolved (libcUnlock, "pthread_mutex_unlock") (mutex);
}
}
#endif
