#include "platform/SmallFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform
{
namespace
{
struct OpenFile
{
    int fd;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

std::optional<std::string> readSmallFile (const std::string& utf8Path, std::size_t maxBytes)
{
    if (utf8Path.empty())
        return std::nullopt;

    // Non-blocking: opening a pipe for reading would otherwise wait for a writer. A regular file
    // reads the same either way.
    const OpenFile file { ::open (utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };

    if (file.fd < 0)
        return std::nullopt;

    struct stat info {};

    if (::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    return detail::readUpTo (maxBytes, [fd = file.fd] (char* buffer, std::size_t size) -> long long
    {
        for (;;)
            if (const auto got = ::read (fd, buffer, size); got >= 0 || errno != EINTR)
                return got;
    });
}
} // namespace kestrova::platform
