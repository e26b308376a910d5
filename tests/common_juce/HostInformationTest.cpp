#include "platform/host/HostInformation.h"
#include "tests/common_juce/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

namespace kestrova::platform
{
namespace
{
TEST (HostFolders, FollowTheHomeFolder)
{
    EXPECT_EQ (userDocumentsFolder(), test::testHome().getChildFile ("Documents"));
    EXPECT_EQ (userApplicationDataFolder(), test::testHome().getChildFile (".config"));
}

TEST (HostFolders, DocumentsFollowTheUsersFolderSettings)
{
    const auto documents = test::freshFolder ("Dokumente");
    const auto settings = test::testHome().getChildFile (".config/user-dirs.dirs");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/" + documents.getFileName() + "\"\n");

    EXPECT_EQ (userDocumentsFolder(), documents);
    settings.deleteFile();
}

#if ! JUCE_WINDOWS
// Without an absolute home folder there are no Documents, rather than a folder relative to
// wherever the host was started.
TEST (HostFolders, NoDocumentsWithoutAnAbsoluteHomeFolder)
{
    const std::string saved = std::getenv ("HOME");

    for (const char* home : { "", "relative/home", "./x" })
    {
        ::setenv ("HOME", home, 1);
        EXPECT_EQ (userDocumentsFolder().getFullPathName(), juce::String()) << "HOME=" << home;
    }

    ::setenv ("HOME", saved.c_str(), 1);
    EXPECT_EQ (userDocumentsFolder(), test::testHome().getChildFile ("Documents"));
}
#endif

TEST (HostName, IsTheSystemsHostNameCutTo127Characters)
{
    char name[256] = {};
    ASSERT_EQ (::gethostname (name, sizeof (name) - 1), 0);
    EXPECT_EQ (computerHostName(), juce::String (name).substring (0, 127));
}

TEST (HostExecutable, IsThisProcesssExecutable)
{
    char path[4096] = {};
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    ASSERT_GT (length, 0);
    EXPECT_EQ (hostExecutablePath(), juce::String (path));
}

TEST (MachineIdentifier, IsTheHomeFoldersFileIdentifierInHex)
{
    struct stat info {};
    ASSERT_EQ (::stat (test::testHome().getFullPathName().toRawUTF8(), &info), 0);
    char expected[32] = {};
    std::snprintf (expected, sizeof (expected), "%llx", (unsigned long long) info.st_ino);
    EXPECT_EQ (machineIdentifier(), juce::String (expected));
}

TEST (RegularFile, OnlyRegularFilesAndLinksToThemCount)
{
    const auto folder = test::freshFolder ("kinds");
    const auto file = folder.getChildFile ("file.json");
    file.replaceWithText ("{}");
    const auto link = folder.getChildFile ("link.json");
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    const auto pipe = folder.getChildFile ("pipe.json");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto dangling = folder.getChildFile ("dangling.json");
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (dangling, true));

    EXPECT_TRUE (isRegularFile (file));
    EXPECT_TRUE (isRegularFile (link));
    EXPECT_FALSE (isRegularFile (folder));
    EXPECT_FALSE (isRegularFile (pipe));
    EXPECT_FALSE (isRegularFile (dangling));
    EXPECT_FALSE (isRegularFile (folder.getChildFile ("missing.json")));
    EXPECT_FALSE (isRegularFile (juce::File()));
    EXPECT_FALSE (isRegularFile (juce::File ("/dev/null")));
}

TEST (HostInformationDefaults, AreTheSystemCalls)
{
    const HostInformation host;
    EXPECT_EQ (host.applicationDataFolder(), userApplicationDataFolder());
    EXPECT_EQ (host.hostName(), computerHostName());
    EXPECT_EQ (host.executablePath(), hostExecutablePath());
    EXPECT_EQ (host.machineId(), machineIdentifier());
}
} // namespace
} // namespace kestrova::platform
