/*
 * Supplies the test home folders and, before any test runs, removes proxy settings from the
 * environment.
 */
#include "tests/common_juce/TestHome.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrova::test
{
namespace
{
// Makes sure no proxy setting can route the tests' loopback requests anywhere else.
class NoProxyEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Both spellings are cleared, and no_proxy is set to * in both cases, because tools differ
        // in which spelling they read.
        for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            ::unsetenv (name);

        ::setenv ("no_proxy", "*", 1);
        ::setenv ("NO_PROXY", "*", 1);
    }
};

// Registering during static initialisation makes gtest call SetUp before any test; gtest takes
// ownership of the environment.
const auto* const registered = ::testing::AddGlobalTestEnvironment (new NoProxyEnvironment());
} // namespace

juce::File testHome()
{
    return juce::File (juce::String (kestrova::testing::privateHome()));
}

juce::File freshFolder (const juce::String& name)
{
    // The folder is made by makeUniqueFolder under the private home, with the name and a dash as
    // its prefix.
    const auto made = kestrova::testing::makeUniqueFolder (kestrova::testing::privateHome(), name.toStdString() + "-");
    return juce::File (juce::String (made));
}
} // namespace kestrova::test
