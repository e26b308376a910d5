/*
 * Windows versions of the same helpers, built on Win32 calls and std::filesystem, converting
 * between UTF-8 strings and wide paths at each call.
 */
#include "tests/support/TempFolder.h"

#include "platform/SystemRandom.h"
#include "platform/WideText.h"

#include <filesystem>
#include <windows.h>

namespace kestrova::testing
{
std::string systemTempFolder()
{
    wchar_t path[MAX_PATH + 1] {};
    // GetTempPathW returns the number of characters written, ending in a backslash that the loop
    // below strips so callers can append a separator and a name.
    const auto length = ::GetTempPathW (MAX_PATH + 1, path);
    std::wstring folder (path, length);
    while (! folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return platform::utf8FromWide (folder);
}

std::string makeUniqueFolder (const std::string& parent, const std::string& stem)
{
    // As mkdtemp does: random names, and CreateDirectoryW refuses one that exists.
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A name that already exists is retried up to 100 times; any other creation error, or a
    // failure of the random source, gives up at once with an empty result.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        unsigned char random[6];
        if (! platform::fillWithSystemRandom (random, sizeof (random)))
            return {};

        auto path = parent + "\\" + stem;
        for (const auto r : random)
            path.push_back (letters[r % (sizeof (letters) - 1)]);

        if (::CreateDirectoryW (platform::wideFromUtf8 (path).c_str(), nullptr))
            return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

void removeFolderTree (const std::string& path)
{
    std::error_code ignored;
    // The error code is ignored, so a tree that can only be partly removed is left without a
    // report.
    std::filesystem::remove_all (std::filesystem::path (platform::wideFromUtf8 (path)), ignored);
}
} // namespace kestrova::testing
