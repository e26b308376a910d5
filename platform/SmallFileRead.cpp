#include "platform/SmallFileRead.h"

namespace kestrova::platform::detail
{
std::optional<std::string> readUpTo (std::size_t maxBytes, const std::function<long long (char*, std::size_t)>& readChunk)
{
    std::string content;
    char chunk[16384];

    for (;;)
    {
        // One byte more than allowed tells a file at the limit from a longer one.
        const auto left = maxBytes - content.size();
        const auto got = readChunk (chunk, left < sizeof (chunk) ? left + 1 : sizeof (chunk));

        if (got < 0)
            return std::nullopt;

        if (got == 0)
            return content;

        content.append (chunk, static_cast<std::size_t> (got));

        if (content.size() > maxBytes)
            return std::nullopt;
    }
}
} // namespace kestrova::platform::detail
