/*
 * Tests the host-information functions against the test home folder: the documents and app-data
 * folders follow the home folder and its XDG user-dirs settings, the host name and executable path
 * match the system calls, and the machine identifier is the home folder's inode number in hex.
 * HostInformation's default accessors are checked to return what the free functions do. On
 * non-Windows systems it also checks that a FIFO, an oversized file or a device behind the
 * settings path leaves the defaults, and that an empty or relative HOME gives no documents folder.
 */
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
    // Without settings, Documents is the home folder's Documents child and app data its .config
    // child.
    EXPECT_EQ (userDocumentsFolder(), test::testHome().getChildFile ("Documents"));
    EXPECT_EQ (userApplicationDataFolder(), test::testHome().getChildFile (".config"));
}

TEST (HostFolders, DocumentsFollowTheUsersFolderSettings)
{
    const auto documents = test::freshFolder ("Dokumente");
    const auto settings = test::testHome().getChildFile (".config/user-dirs.dirs");
    settings.getParentDirectory().createDirectory();
    // The line uses $HOME, so the reader must expand it against the home folder to reach the fresh
    // folder.
    settings.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/" + documents.getFileName() + "\"\n");

    EXPECT_EQ (userDocumentsFolder(), documents);
    // Deleted so later tests see the default Documents again.
    settings.deleteFile();
}

#if ! JUCE_WINDOWS
// Folder settings that are no small file are no settings: none is waited for or read to its end.
TEST (HostFolders, SettingsThatAreNoSmallFileLeaveTheDefaults)
{
    const auto documents = test::freshFolder ("Dokumente");
    const auto line = "XDG_DOCUMENTS_DIR=\"$HOME/" + documents.getFileName() + "\"\n";
    const auto settings = test::testHome().getChildFile (".config/user-dirs.dirs");
    settings.getParentDirectory().createDirectory();
    const auto elsewhere = test::freshFolder ("settings");

    const auto largeFile = elsewhere.getChildFile ("large");
    // 8000 padding lines of 10 characters make about 80,000 bytes, above the 64 KiB the assertion
    // demands.
    largeFile.replaceWithText (line + juce::String::repeatedString ("# padding\n", 8000));
    ASSERT_GT (largeFile.getSize(), 64 * 1024);
    const auto pipe = elsewhere.getChildFile ("pipe");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Each target is reached through a symlink at the settings path, so the check must look at
    // what the link leads to.
    for (const auto& target : { pipe.getFullPathName(), largeFile.getFullPathName(), juce::String ("/dev/zero") })
    {
        ASSERT_EQ (::symlink (target.toRawUTF8(), settings.getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (userDocumentsFolder(), test::testHome().getChildFile ("Documents")) << target;
        EXPECT_EQ (userApplicationDataFolder(), test::testHome().getChildFile (".config")) << target;
        settings.deleteFile();
    }
}

// Without an absolute home folder there are no Documents, rather than a folder relative to
// wherever the host was started.
TEST (HostFolders, NoDocumentsWithoutAnAbsoluteHomeFolder)
{
    // Copied because the pointer getenv returns may not survive the setenv calls below.
    const std::string saved = std::getenv ("HOME");

    for (const char* home : { "", "relative/home", "./x" })
    {
        ::setenv ("HOME", home, 1);
        // Empty, relative and dot-relative HOME values each give an empty path.
        EXPECT_EQ (userDocumentsFolder().getFullPathName(), juce::String()) << "HOME=" << home;
    }

    ::setenv ("HOME", saved.c_str(), 1);
    // With HOME restored the default returns, so the folder is worked out from HOME on each call.
    EXPECT_EQ (userDocumentsFolder(), test::testHome().getChildFile ("Documents"));
}
#endif

TEST (HostName, IsTheSystemsHostNameCutTo127Characters)
{
    // Zeroed and passed one byte short, so a name that fills the buffer still ends in a NUL.
    char name[256] = {};
    ASSERT_EQ (::gethostname (name, sizeof (name) - 1), 0);
    // The expectation keeps at most the first 127 characters of the system's name.
    EXPECT_EQ (computerHostName(), juce::String (name).substring (0, 127));
}

TEST (HostExecutable, IsThisProcesssExecutable)
{
    char path[4096] = {};
    // readlink writes no terminating NUL; the zeroed buffer and the size minus one supply it.
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    ASSERT_GT (length, 0);
    EXPECT_EQ (hostExecutablePath(), juce::String (path));
}

TEST (MachineIdentifier, IsTheHomeFoldersFileIdentifierInHex)
{
    struct stat info {};
    ASSERT_EQ (::stat (test::testHome().getFullPathName().toRawUTF8(), &info), 0);
    char expected[32] = {};
    // Lower-case hex with no prefix or leading zeros: inode 48879 would give "beef".
    std::snprintf (expected, sizeof (expected), "%llx", (unsigned long long) info.st_ino);
    EXPECT_EQ (machineIdentifier(), juce::String (expected));
}

TEST (HostInformationDefaults, AreTheSystemCalls)
{
    // Default-constructed, so each accessor should give what its free function gives.
    const HostInformation host;
    EXPECT_EQ (host.applicationDataFolder(), userApplicationDataFolder());
    EXPECT_EQ (host.hostName(), computerHostName());
    EXPECT_EQ (host.executablePath(), hostExecutablePath());
    EXPECT_EQ (host.machineId(), machineIdentifier());
}
} // namespace
} // namespace kestrova::platform
