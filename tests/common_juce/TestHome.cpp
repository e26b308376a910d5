#include "tests/common_juce/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrova::test
{
namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// Points HOME at a temporary folder before any test runs and removes it afterwards, and makes
// sure no proxy setting can route the tests' loopback requests anywhere else.
class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        homeFolder() = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("kestrova-test-home", {}, false);
        homeFolder().createDirectory();
        ::setenv ("HOME", homeFolder().getFullPathName().toRawUTF8(), 1);

        for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            ::unsetenv (name);

        ::setenv ("no_proxy", "*", 1);
        ::setenv ("NO_PROXY", "*", 1);
    }

    void TearDown() override { homeFolder().deleteRecursively(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment());
} // namespace

juce::File testHome()
{
    return homeFolder();
}

juce::File freshFolder (const juce::String& name)
{
    auto folder = testHome().getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}
} // namespace kestrova::test
