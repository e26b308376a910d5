#include "platform/SmallFileRead.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using kestrova::platform::readSmallFile;

namespace
{
class SmallFileRead : public ::testing::Test
{
protected:
    std::string folder = kestrova::testing::makeUniqueFolder (kestrova::testing::systemTempFolder(), "kestrova-read-");

    void SetUp() override { ASSERT_FALSE (folder.empty()); }
    void TearDown() override { kestrova::testing::removeFolderTree (folder); }

    std::string path (const std::string& name) const { return folder + "/" + name; }

    // Through a wide path on Windows, where a narrow one is read in the ANSI code page.
    std::string write (const std::string& name, const std::string& content) const
    {
        const auto utf8 = path (name);
        std::ofstream (std::filesystem::path (std::u8string (utf8.begin(), utf8.end())), std::ios::binary) << content;
        return utf8;
    }
};
} // namespace

TEST_F (SmallFileRead, GivesFilesUpToTheLimitWholeAndRefusesLongerOnes)
{
    struct Case
    {
        const char* what;
        std::size_t length, limit;
    };
    // Lengths about the 16 KiB the read takes at a time, and at the limit.
    const Case cases[] = {
        { "empty", 0, 0 },
        { "empty, any limit", 0, 100 },
        { "one byte, no room", 1, 0 },
        { "at the limit", 100, 100 },
        { "one byte over", 101, 100 },
        { "far over", 200000, 100 },
        { "a chunk, at the limit", 16384, 16384 },
        { "a chunk and a byte", 16385, 16384 },
        { "a chunk and a byte, at the limit", 16385, 16385 },
        { "several chunks, at the limit", 65536, 65536 },
        { "several chunks, one byte over", 65537, 65536 },
        { "any length, no limit", 70000, std::size_t (-1) },
    };

    for (const auto& c : cases)
    {
        std::string content (c.length, '\0');
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char> ('a' + i % 26);

        const auto got = readSmallFile (write ("file.bin", content), c.limit);

        if (c.length <= c.limit)
        {
            ASSERT_TRUE (got.has_value()) << c.what;
            EXPECT_EQ (*got, content) << c.what;
        }
        else
        {
            EXPECT_FALSE (got.has_value()) << c.what;
        }
    }
}

TEST_F (SmallFileRead, TakesUtf8Paths)
{
    EXPECT_EQ (readSmallFile (write ("Pr\xC3\xA9set \xE2\x99\xAA.preset", "ok"), 10), std::optional<std::string> ("ok"));
}

TEST_F (SmallFileRead, RefusesWhatIsNoRegularFile)
{
    std::vector<std::pair<const char*, std::string>> cases {
        { "empty path", "" },
        { "missing", path ("missing") },
        { "a folder", folder },
    };

#ifdef _WIN32
    // A pipe with a free instance opens at once; reading it would wait for its server.
    const auto pipeName = "\\\\.\\pipe\\kestrova-read-" + std::to_string (::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeA (pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 2, 4096,
                                              4096, 0, nullptr);
    ASSERT_NE (server, INVALID_HANDLE_VALUE);
    cases.push_back ({ "a named pipe", pipeName });
    cases.push_back ({ "the null device", "NUL" });
    cases.push_back ({ "a console device", path ("CON") });
#else
    // Opening a pipe that nobody writes to would wait for a writer.
    ASSERT_EQ (::mkfifo (path ("pipe").c_str(), 0600), 0);
    cases.push_back ({ "a pipe without a writer", path ("pipe") });

    // One with bytes waiting: read and write ends held here, so nothing waits.
    ASSERT_EQ (::mkfifo (path ("full pipe").c_str(), 0600), 0);
    const int fullPipe = ::open (path ("full pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE (fullPipe, 0);
    ASSERT_EQ (::write (fullPipe, "{}", 2), 2);
    cases.push_back ({ "a pipe with bytes waiting", path ("full pipe") });

    for (const auto& [name, target] : { std::pair<const char*, const char*> { "zero", "/dev/zero" },
                                        { "null", "/dev/null" },
                                        { "random", "/dev/urandom" },
                                        { "dangling", "gone" },
                                        { "pipe link", "pipe" } })
    {
        ASSERT_EQ (::symlink (target, path (name).c_str()), 0);
        cases.push_back ({ name, path (name) });
    }
#endif

    for (const auto& [what, file] : cases)
        EXPECT_FALSE (readSmallFile (file, 1024).has_value()) << what;

#ifdef _WIN32
    ::CloseHandle (server);
#else
    ::close (fullPipe);

    // A link to a regular file is read.
    write ("target", "linked");
    ASSERT_EQ (::symlink ("target", path ("link").c_str()), 0);
    EXPECT_EQ (readSmallFile (path ("link"), 1024), std::optional<std::string> ("linked"));
#endif
}

#ifndef _WIN32
// Files of /proc report a size of 0 whatever they hold, and /proc/self/pagemap holds eight bytes
// for every page of the address space: some hundred gigabytes.
TEST_F (SmallFileRead, TrustsNoSizeAFileReports)
{
    struct stat info {};
    ASSERT_EQ (::stat ("/proc/self/maps", &info), 0);
    ASSERT_EQ (info.st_size, 0);

    const auto maps = readSmallFile ("/proc/self/maps", 1 << 20);
    ASSERT_TRUE (maps.has_value());
    EXPECT_NE (maps->find ("[stack]"), std::string::npos);
    EXPECT_FALSE (readSmallFile ("/proc/self/maps", 16).has_value());

    ASSERT_EQ (::symlink ("/proc/self/pagemap", path ("pagemap.preset").c_str()), 0);
    for (const std::size_t limit : { 0, 1, 7, 8, 4096, 65536, 65537 })
        EXPECT_FALSE (readSmallFile (path ("pagemap.preset"), limit).has_value()) << limit;
}
#endif
