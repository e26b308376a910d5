/*
 * Counts heap calls by defining the C allocator's entry points in the executable, each of which
 * forwards to glibc's __libc_ functions after note() has had its look. note() reads the
 * thread-local target and module that ScopedHeapCounting sets, and walks the stack for that
 * module. All of this is compiled in only with glibc and no address or thread sanitizer. Otherwise
 * no allocator function is replaced, module lookups come back empty and stack checks return false.
 */
#include "tools/host/HeapCalls.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define KESTROVA_COUNT_HEAP_CALLS 1
 #include <dlfcn.h>
 #include <execinfo.h>
 #include <malloc.h>
#else
 #define KESTROVA_COUNT_HEAP_CALLS 0
#endif

namespace
{
// Constant-initialised, so reading them needs no allocation even on a thread's first call.
thread_local kestrova::host::HeapCalls* countingInto = nullptr;
thread_local const void* countedModule = nullptr;

#if KESTROVA_COUNT_HEAP_CALLS
// Outside a scope it does nothing. Inside one, it adds one to the given counter only when the
// module's code is on the stack. Clearing countingInto during the walk also keeps allocations made
// by the walk from recursing into note.
void note (int64_t kestrova::host::HeapCalls::*counter) noexcept
{
    auto* into = countingInto;
    if (into == nullptr)
        return;

    // The first stack walk loads the unwinder, which allocates: not counted, and not walked again.
    countingInto = nullptr;
    if (kestrova::host::LoadedModule { countedModule }.isOnTheCallingStack())
        ++(into->*counter);
    countingInto = into;
}

// Loads the unwinder before anything is counted.
const int unwinderLoaded = []
{
    // Runs during static initialisation, so the loading happens before any scope can be opened.
    void* frame[1];
    return backtrace (frame, 1);
}();
#endif
} // namespace

namespace kestrova::host
{
bool HeapCalls::isAvailable() noexcept { return KESTROVA_COUNT_HEAP_CALLS != 0; }

// Names the module by the base address that dladdr reports for it; null, or an address in no
// loaded object, gives an empty module.
LoadedModule LoadedModule::containing (const void* address) noexcept
{
#if KESTROVA_COUNT_HEAP_CALLS
    Dl_info info {};
    if (address != nullptr && dladdr (address, &info) != 0)
        return { info.dli_fbase };
#else
    (void) address;
#endif
    return {};
}

bool LoadedModule::isOnTheCallingStack() const noexcept
{
#if KESTROVA_COUNT_HEAP_CALLS
    // Only the innermost 64 frames are checked, so module code deeper on the stack is not found.
    void* frames[64];
    const int depth = backtrace (frames, 64);
    for (int i = 0; i < depth; ++i)
    {
        Dl_info info {};
        if (dladdr (frames[i], &info) != 0 && info.dli_fbase == base)
            return true;
    }
#endif
    return false;
}

ScopedHeapCounting::ScopedHeapCounting (HeapCalls& into, LoadedModule module) noexcept
{
    countedModule = module.base;
    // An empty module opens no counting at all.
    countingInto = module.base != nullptr ? &into : nullptr;
}

ScopedHeapCounting::~ScopedHeapCounting()
{
    // Clears both, so heap calls made after the scope are not counted.
    countingInto = nullptr;
    countedModule = nullptr;
}
} // namespace kestrova::host

#if KESTROVA_COUNT_HEAP_CALLS
// The executable's definitions come first in the dynamic linker's lookup, so the bundles' calls
// land here too; each forwards to glibc's own allocator.
extern "C"
{
void* __libc_malloc (size_t) noexcept;
void* __libc_calloc (size_t, size_t) noexcept;
void* __libc_realloc (void*, size_t) noexcept;
void* __libc_memalign (size_t, size_t) noexcept;
void __libc_free (void*) noexcept;

void* malloc (size_t size) noexcept
{
    note (&kestrova::host::HeapCalls::allocations);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    note (&kestrova::host::HeapCalls::allocations);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size) noexcept
{
    note (&kestrova::host::HeapCalls::allocations);
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    note (&kestrova::host::HeapCalls::allocations);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    // Forwards to memalign, so the call is counted once, as one allocation.
    return memalign (alignment, size);
}

int posix_memalign (void** out, size_t alignment, size_t size) noexcept
{
    // The alignment must be a power of two and at least a pointer's size: on a 64-bit build, 4 and
    // 24 both give EINVAL.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, size);
    // A null result for size zero still succeeds.
    if (p == nullptr && size != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

void free (void* p) noexcept
{
    // Freeing null is not counted, matching the frees field.
    if (p != nullptr)
        note (&kestrova::host::HeapCalls::frees);
    __libc_free (p);
}
}
#endif
