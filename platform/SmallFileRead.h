#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kestrova::platform
{
// The whole content of a regular file (links followed) of at most maxBytes bytes; nothing when the
// path is empty, names nothing, a folder, a pipe or a device, cannot be read, or holds more.
// Every file the plug-ins read goes through here, because what a file reports is no bound: files
// of /proc and /sys report a size of 0, and some of them never end. So at most maxBytes + 1 bytes
// are ever read, and the kind of file is taken from the opened handle, after an open that never
// waits (a pipe without a writer would block it).
std::optional<std::string> readSmallFile (const std::string& utf8Path, std::size_t maxBytes);

namespace detail
{
// The reading of an opened file for readSmallFile: readChunk (buffer, n) reads at most n bytes and
// returns how many (0 at the end) or a negative number on an error.
std::optional<std::string> readUpTo (std::size_t maxBytes, const std::function<long long (char*, std::size_t)>& readChunk);
} // namespace detail
} // namespace kestrova::platform
