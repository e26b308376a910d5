#include "platform/NamedSharedMemory.h"
#include "platform/SharedMemoryNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform
{
namespace
{
// Open-file-description locks on two bytes of the object itself. Byte 0 serialises the opening and
// closing of one name; byte 1 is held shared by every holder for the mapping's whole life, so
// "can I lock byte 1 exclusively?" answers "am I the only holder?". The kernel drops both with
// the last descriptor, also when a holder is killed, which is what makes a crashed bus fresh.
constexpr off_t kOpenCloseMutexByte = 0;
constexpr off_t kHolderByte = 1;

bool lockByte (int fd, off_t byte, short type, bool wait) noexcept
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;

    for (;;)
    {
        if (::fcntl (fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Writes the POSIX name into out; false when the name cannot be used.
bool buildObjectName (std::string_view name, char* out, std::size_t outSize) noexcept
{
    char prefixed[256];
    if (! detail::prefixedObjectName (name, prefixed, sizeof (prefixed)))
        return false;

    const int written = std::snprintf (out, outSize, "/kestrova.%u.%s",
                                       static_cast<unsigned> (::geteuid()), prefixed);
    return written > 0 && static_cast<std::size_t> (written) < outSize
           && static_cast<std::size_t> (written) <= NAME_MAX;
}

bool isPrivateToThisUser (const struct stat& info) noexcept
{
    return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 && S_ISREG (info.st_mode);
}
} // namespace

std::string sharedMemoryObjectName (std::string_view name)
{
    char buffer[256];
    return buildObjectName (name, buffer, sizeof (buffer)) ? std::string (buffer) : std::string();
}

NamedSharedMemory::NamedSharedMemory (std::string_view name, std::size_t sizeInBytes) noexcept
{
    if (sizeInBytes == 0 || sizeInBytes > static_cast<std::size_t> (INT64_MAX)
        || ! buildObjectName (name, posixName, sizeof (posixName)))
        return;

    for (;;)
    {
        fd = ::shm_open (posixName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;

        // Someone else's object (or one opened up to others) is never ours to use or remove, and
        // its locks may be held for ever: refuse it before waiting for them.
        struct stat info {};
        if (::fstat (fd, &info) != 0 || ! isPrivateToThisUser (info)
            || ! lockByte (fd, kOpenCloseMutexByte, F_WRLCK, true)
            || ::fstat (fd, &info) != 0 || ! isPrivateToThisUser (info))
        {
            ::close (fd);
            fd = -1;
            return;
        }

        if (info.st_nlink > 0)
            break;

        // The last holder unlinked this object while we waited; open the name afresh.
        ::close (fd);
    }

    const auto requested = static_cast<off_t> (sizeInBytes);
    bool usable = false;

    if (lockByte (fd, kHolderByte, F_WRLCK, false))
    {
        // Nobody holds it: whatever is left (e.g. from killed holders) is discarded.
        usable = ::ftruncate (fd, 0) == 0 && ::ftruncate (fd, requested) == 0
                 && lockByte (fd, kHolderByte, F_RDLCK, false);
    }
    else if (lockByte (fd, kHolderByte, F_RDLCK, true))
    {
        struct stat info {};
        usable = ::fstat (fd, &info) == 0 && info.st_size >= requested;
    }

    if (usable)
    {
        void* view = ::mmap (nullptr, sizeInBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED)
        {
            mapped = view;
            mappedSize = sizeInBytes;
        }
    }

    if (mapped == nullptr)
    {
        closeAndDiscardIfLast();
        return;
    }

    lockByte (fd, kOpenCloseMutexByte, F_UNLCK, false);
}

NamedSharedMemory::~NamedSharedMemory()
{
    if (fd >= 0)
    {
        lockByte (fd, kOpenCloseMutexByte, F_WRLCK, true);
        closeAndDiscardIfLast();
    }
}

// Called with the open/close byte locked by this descriptor.
void NamedSharedMemory::closeAndDiscardIfLast() noexcept
{
    if (mapped != nullptr)
        ::munmap (mapped, mappedSize);

    mapped = nullptr;
    mappedSize = 0;

    if (lockByte (fd, kHolderByte, F_WRLCK, false))
        ::shm_unlink (posixName);

    ::close (fd);
    fd = -1;
}

} // namespace kestrova::platform
