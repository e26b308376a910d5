#include "platform/SmallFileRead.h"
#include "platform/WideText.h"

#include <windows.h>

namespace kestrova::platform
{
namespace
{
struct OpenFile
{
    HANDLE handle;
    ~OpenFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }
};
} // namespace

std::optional<std::string> readSmallFile (const std::string& utf8Path, std::size_t maxBytes)
{
    if (utf8Path.empty())
        return std::nullopt;

    // Opening never waits: a busy pipe fails at once, and a folder does not open without backup
    // semantics. Others may go on writing or replace the file meanwhile.
    const OpenFile file { ::CreateFileW (wideFromUtf8 (utf8Path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr) };

    // A disk file only: reading a console, a serial port or a pipe may wait for ever.
    if (file.handle == INVALID_HANDLE_VALUE || ::GetFileType (file.handle) != FILE_TYPE_DISK)
        return std::nullopt;

    return detail::readUpTo (maxBytes, [handle = file.handle] (char* buffer, std::size_t size) -> long long
    {
        DWORD got = 0;
        return ::ReadFile (handle, buffer, static_cast<DWORD> (size), &got, nullptr) ? static_cast<long long> (got) : -1;
    });
}
} // namespace kestrova::platform
