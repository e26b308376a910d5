#include "platform/NamedSharedMemory.h"
#include "platform/SharedMemoryNames.h"

#include <cstdio>
#include <cstdint>
#include <windows.h>

namespace kestrova::platform
{
namespace
{
// Object names longer than this are refused by CreateFileMappingW.
constexpr std::size_t kMaxObjectName = MAX_PATH;

// Writes "Local\" + prefix + name; false when the name cannot be used.
bool buildObjectName (std::string_view name, char* out, std::size_t outSize) noexcept
{
    char prefixed[kMaxObjectName + 1];
    if (! detail::prefixedObjectName (name, prefixed, sizeof (prefixed)))
        return false;

    const int written = std::snprintf (out, outSize, "Local\\%s", prefixed);
    return written > 0 && static_cast<std::size_t> (written) < outSize
           && static_cast<std::size_t> (written) <= kMaxObjectName;
}

// The names are ASCII by construction of the prefix, but a caller's name may not be: convert it
// strictly, so that an invalid UTF-8 name fails instead of meeting another object.
bool toWide (const char* utf8, wchar_t* out, int outCount) noexcept
{
    return ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, out, outCount) > 0;
}
} // namespace

std::string sharedMemoryObjectName (std::string_view name)
{
    char buffer[kMaxObjectName + 1];
    return buildObjectName (name, buffer, sizeof (buffer)) ? std::string (buffer) : std::string();
}

NamedSharedMemory::NamedSharedMemory (std::string_view name, std::size_t sizeInBytes) noexcept
{
    char narrowName[kMaxObjectName + 1];
    wchar_t fullName[kMaxObjectName + 1];

    // The mapping's maximum size is given as a low word only (high word 0).
    if (sizeInBytes == 0 || sizeInBytes > UINT32_MAX
        || ! buildObjectName (name, narrowName, sizeof (narrowName))
        || ! toWide (narrowName, fullName, static_cast<int> (kMaxObjectName + 1)))
        return;

    // Open first; when that fails, create. Creation returns an object that someone else created
    // in between, which is then used like an opened one.
    HANDLE handle = ::OpenFileMappingW (FILE_MAP_ALL_ACCESS, FALSE, fullName);
    if (handle == nullptr)
        handle = ::CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       static_cast<DWORD> (sizeInBytes), fullName);
    if (handle == nullptr)
        return;

    // Fails when an existing object is smaller than the requested view.
    void* view = ::MapViewOfFile (handle, FILE_MAP_ALL_ACCESS, 0, 0, sizeInBytes);
    if (view == nullptr)
    {
        ::CloseHandle (handle);
        return;
    }

    mappingHandle = handle;
    mapped = view;
    mappedSize = sizeInBytes;
}

NamedSharedMemory::~NamedSharedMemory()
{
    if (mapped != nullptr)
        ::UnmapViewOfFile (mapped);
    if (mappingHandle != nullptr)
        ::CloseHandle (static_cast<HANDLE> (mappingHandle));
}

} // namespace kestrova::platform
