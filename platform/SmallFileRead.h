#pragma once

#include <cstddef>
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
} // namespace kestrova::platform
