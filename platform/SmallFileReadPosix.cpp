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
    ~OpenFile() { ::close (fd); }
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

    std::string content;
    char chunk[16384];

    for (;;)
    {
        // One byte more than allowed tells a file at the limit from a longer one.
        const auto left = maxBytes - content.size();
        const auto wanted = left < sizeof (chunk) ? left + 1 : sizeof (chunk);
        const auto got = ::read (file.fd, chunk, wanted);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return std::nullopt;

        if (got == 0)
            return content;

        content.append (chunk, static_cast<std::size_t> (got));

        if (content.size() > maxBytes)
            return std::nullopt;
    }
}
} // namespace kestrova::platform
