#include "tests/common_juce/ProcessThreads.h"
#include "tests/common_juce/ScriptedUpdateService.h"
#include "tests/common_juce/TestHome.h"
#include "tests/common_juce/UpdateTestContext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace kestrova::common
{
namespace
{
bool isMapped (const char* path)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (path);
}

// Loads the probe module and starts its update check against a service that never answers.
class LoadedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        threadsBefore = test::threadsInProcess();
        module = ::dlopen (KESTROVA_TEST_UNLOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << ::dlerror();

        using Launch = void (*) (const char*, const char*);
        const auto launch = reinterpret_cast<Launch> (::dlsym (module, "probeLaunch"));
        ASSERT_NE (launch, nullptr);
        launch (service.baseUrl ("silent").toRawUTF8(), test::freshFolder ("appdata").getFullPathName().toRawUTF8());

        ASSERT_TRUE (service.waitForRequests (1, test::reportWaitMs));
        ASSERT_GT (test::threadsInProcess(), threadsBefore);
    }

    void TearDown() override
    {
        if (module != nullptr)
            ::dlclose (module);
    }

    test::ScriptedUpdateService service;
    int threadsBefore = 0;
    void* module = nullptr;
};

TEST_F (LoadedModule, UnloadingCancelsTheReportAndJoinsItsThread)
{
    ASSERT_EQ (::dlclose (std::exchange (module, nullptr)), 0);

    // The module really went (otherwise this would prove nothing) and took no thread with it.
    ASSERT_FALSE (isMapped (KESTROVA_TEST_UNLOAD_PROBE));
    EXPECT_EQ (test::threadsInProcess(), threadsBefore);
}

TEST_F (LoadedModule, FrameworkShutdownCancelsTheReportBeforeUnloading)
{
    const auto shutdown = reinterpret_cast<void (*)()> (::dlsym (module, "probeShutdownFramework"));
    ASSERT_NE (shutdown, nullptr);
    shutdown();
    EXPECT_EQ (test::threadsInProcess(), threadsBefore);
}
} // namespace
} // namespace kestrova::common
