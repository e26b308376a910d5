/*
 * Keeps one process-wide name prefix for shared-memory objects and puts it in front of callers'
 * names. The prefix is read from KESTROVA_SHM_PREFIX on first use, unless
 * setSharedMemoryNamePrefix stored one before; a missing or unacceptable value there leaves it
 * empty. Every read and write of the prefix holds the state's mutex.
 */
#include "platform/NamedSharedMemory.h"
#include "platform/SharedMemoryNames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kestrova::platform
{
namespace
{
// storePrefix copies without a length check, so every caller must have checked the prefix against
// this bound first.
constexpr std::size_t kMaxPrefixLength = 32;

struct PrefixState
{
    std::mutex mutex;
    bool initialised = false;
    char prefix[kMaxPrefixLength + 1] {};
};

PrefixState& prefixState() noexcept
{
    // Built on the first call, so the mutex exists before any lookup, whatever the order of static
    // initialisation.
    static PrefixState state;
    return state;
}

void storePrefix (PrefixState& state, std::string_view prefix) noexcept
{
    std::memcpy (state.prefix, prefix.data(), prefix.size());
    state.prefix[prefix.size()] = 0;
    state.initialised = true;
}

// Called with the state's mutex held.
void initialiseFromEnvironment (PrefixState& state) noexcept
{
    // Once a prefix is stored, whether set or looked up, the environment is not read again.
    if (state.initialised)
        return;

    const char* fromEnvironment = std::getenv ("KESTROVA_SHM_PREFIX");
    storePrefix (state, fromEnvironment != nullptr && isAcceptableSharedMemoryNamePrefix (fromEnvironment)
                            ? std::string_view (fromEnvironment)
                            : std::string_view());
}
} // namespace

namespace detail
{
bool prefixedObjectName (std::string_view name, char* out, std::size_t outSize) noexcept
{
    constexpr std::string_view localNamespace = "Local\\";
    // A full Windows name is accepted too: with prefix "T1", both "Local\meter" and "meter" give
    // "T1meter".
    if (name.substr (0, localNamespace.size()) == localNamespace)
        name.remove_prefix (localNamespace.size());

    if (name.empty() || name.find_first_of ("/\\") != std::string_view::npos
        || name.find ('\0') != std::string_view::npos)
        return false;

    auto& state = prefixState();
    std::lock_guard<std::mutex> guard (state.mutex);
    initialiseFromEnvironment (state);

    // The precision bounds the name by its size, because a string_view need not be
    // zero-terminated.
    const int written = std::snprintf (out, outSize, "%s%.*s", state.prefix,
                                       static_cast<int> (name.size()), name.data());
    return written > 0 && static_cast<std::size_t> (written) < outSize;
}
} // namespace detail

bool isAcceptableSharedMemoryNamePrefix (std::string_view prefix) noexcept
{
    if (prefix.size() > kMaxPrefixLength)
        return false;

    for (const char c : prefix)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;

    return true;
}

bool setSharedMemoryNamePrefix (std::string_view prefix)
{
    if (! isAcceptableSharedMemoryNamePrefix (prefix))
        return false;

    auto& state = prefixState();
    std::lock_guard<std::mutex> guard (state.mutex);
    storePrefix (state, prefix);
    return true;
}

std::string sharedMemoryNamePrefix()
{
    auto& state = prefixState();
    std::lock_guard<std::mutex> guard (state.mutex);
    initialiseFromEnvironment (state);
    return state.prefix;
}

} // namespace kestrova::platform
