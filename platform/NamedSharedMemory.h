#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::platform
{

/** A named shared-memory object of one user, opened or created by name and mapped whole.

    On Windows it is a page-file-backed named file mapping in the log-on's local namespace
    ("Local\" + prefix + name). Elsewhere a POSIX shared-memory object behaves the same way.
    Whoever comes first creates it zero-filled at the requested size, later openers map the
    existing object, and it is discarded when its last holder closes it (also when every holder
    was killed), so that the next opener starts from fresh zeros. It is never resized while held.

    POSIX objects are accepted only when owned by the calling user with no group or other
    permissions (on Windows the local namespace of the log-on does that). An existing object
    smaller than the requested size is not mapped. Nothing here throws; every failure leaves the
    object unattached (data() null, size() 0).
*/
class NamedSharedMemory
{
public:
    /** name: the object name; a leading "Local\" is optional (the object always lives in the
        local namespace), the rest may not hold '/' or '\'. */
    NamedSharedMemory (std::string_view name, std::size_t sizeInBytes) noexcept;
    ~NamedSharedMemory();

    NamedSharedMemory (const NamedSharedMemory&) = delete;
    NamedSharedMemory& operator= (const NamedSharedMemory&) = delete;

    bool isAttached() const noexcept { return mapped != nullptr; }
    void* data() const noexcept { return mapped; }
    std::size_t size() const noexcept { return mappedSize; }

private:
#if defined(_WIN32)
    void* mappingHandle = nullptr;
#else
    void closeAndDiscardIfLast() noexcept;

    char posixName[256] {};
    int fd = -1;
#endif
    void* mapped = nullptr;
    std::size_t mappedSize = 0;
};

/** The system's object name that a shared-memory name maps to for the current prefix (and, on
    POSIX, this user): "Local\QZSharedAudioBus_v8" on Windows, "/kestrova.1000.QZSharedAudioBus_v8"
    elsewhere; empty when the name is not acceptable. */
std::string sharedMemoryObjectName (std::string_view name);

/** Isolates tests: the prefix goes in front of every object name opened afterwards. Accepts only
    [A-Za-z0-9_], at most 32 characters; returns false (and keeps the old prefix) otherwise.
    Without a call the prefix comes from the environment variable KESTROVA_SHM_PREFIX, read once
    and ignored when it is not acceptable. */
bool setSharedMemoryNamePrefix (std::string_view prefix);
std::string sharedMemoryNamePrefix();

bool isAcceptableSharedMemoryNamePrefix (std::string_view prefix) noexcept;

} // namespace kestrova::platform
