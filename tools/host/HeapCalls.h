#pragma once

// Counts the heap calls that a plug-in's code makes on a thread while a scope is open: a shim over
// the C allocator (malloc and its kin, beneath operator new and every library) that counts a call
// when the plug-in's bundle is on the calling stack. So what the bundle does inside its process
// call is counted, JUCE's VST3 wrapper included, and what the host's own side of the call does
// (JUCE's VST3 hosting) is not. Only where the C library is glibc and no sanitizer owns the
// allocator; elsewhere nothing is counted and isAvailable() says so.

#include <cstdint>

namespace kestrova::host
{
struct HeapCalls
{
    int64_t allocations = 0; // malloc, calloc, realloc and the aligned forms
    int64_t frees = 0;       // free of a non-null pointer

    static bool isAvailable() noexcept;
};

// A loaded module (a bundle's shared object), named by any address inside it.
struct LoadedModule
{
    const void* base = nullptr;

    static LoadedModule containing (const void* address) noexcept;

    // Whether code of the module is on the calling thread's stack (false where heap calls cannot
    // be counted).
    bool isOnTheCallingStack() const noexcept;
};

// Adds to `into` the heap calls that the calling thread makes with code of `module` on its stack,
// until destroyed. Scopes do not nest.
class ScopedHeapCounting
{
public:
    ScopedHeapCounting (HeapCalls& into, LoadedModule module) noexcept;
    ~ScopedHeapCounting();

    ScopedHeapCounting (const ScopedHeapCounting&) = delete;
    ScopedHeapCounting& operator= (const ScopedHeapCounting&) = delete;
};
} // namespace kestrova::host
