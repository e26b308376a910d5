#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace kestrova::testing
{
namespace
{
struct PrivateHome
{
    PrivateHome() : path (makeUniqueFolder (systemTempFolder(), "kestrova-test-home-")), owner (::getpid())
    {
        if (! path.empty())
            ::setenv ("HOME", path.c_str(), 1);
    }

    // Only by the process that made it: a forked child that exits must not take it along.
    ~PrivateHome()
    {
        if (! path.empty() && ::getpid() == owner)
            removeFolderTree (path);
    }

    const std::string path;
    const pid_t owner;
};

PrivateHome& home()
{
    static PrivateHome instance;
    return instance;
}

// Before main: HOME is set while the process has a single thread.
[[maybe_unused]] const auto& madeBeforeMain = home();
} // namespace

const std::string& privateHome()
{
    return home().path;
}
} // namespace kestrova::testing
