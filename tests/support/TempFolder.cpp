/*
 * POSIX versions of the temp-folder helpers: the folder comes from TMPDIR or /tmp, a unique folder
 * is created by mkdtemp, and a tree is deleted bottom-up by nftw.
 */
#include "tests/support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <vector>

namespace kestrova::testing
{
std::string systemTempFolder()
{
    const char* tmp = std::getenv ("TMPDIR");
    // Only a TMPDIR that starts with '/' is used, so a relative path never makes temp folders land
    // under the current directory.
    return tmp != nullptr && tmp[0] == '/' ? std::string (tmp) : std::string ("/tmp");
}

std::string makeUniqueFolder (const std::string& parent, const std::string& stem)
{
    const auto pattern = parent + "/" + stem + "XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable NUL-terminated copy
    // rather than the string's own characters.
    std::vector<char> path (pattern.begin(), pattern.end());
    path.push_back ('\0');
    return ::mkdtemp (path.data()) != nullptr ? std::string (path.data()) : std::string();
}

void removeFolderTree (const std::string& path)
{
    // Children first; what cannot be removed is left and the walk goes on.
    const auto removeEntry = [] (const char* entry, const struct stat*, int, FTW*)
    {
        // std::remove deletes files and empty folders alike; the depth-first walk hands it each
        // folder only after the folder's contents.
        std::remove (entry);
        return 0;
    };
    ::nftw (path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace kestrova::testing
