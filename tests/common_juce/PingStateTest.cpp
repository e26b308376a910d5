/*
 * Checks the ping state file: where getPingStateFile places it, that savePingState writes one
 * fixed CRLF JSON layout, and that loadPingState gives trimmed values or an empty PingState for
 * anything missing, damaged, oversized or not a regular file. Each test gets a new
 * application-data folder from the fixture, so no test sees another test's file. write() plants
 * raw contents that a save would never produce, so the loader can be tested against them. The fifo
 * and /proc cases need a POSIX system with /proc.
 */
#include "common/update/PingState.h"
#include "tests/common_juce/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::common
{
namespace
{
class PingStateFile : public ::testing::Test
{
protected:
    // A new folder for every test, so files left by an earlier test never leak in.
    juce::File appData = test::freshFolder ("appdata");
    juce::File file = getPingStateFile (appData, "KestrovaXenra");

    void write (const juce::String& text)
    {
        // Creates the folder so raw text can be planted before any save has made it.
        file.getParentDirectory().createDirectory();
        // Without a Unicode header or line-ending conversion, the file holds the given text byte
        // for byte.
        file.replaceWithText (text, false, false, nullptr);
    }
};

TEST_F (PingStateFile, LivesInTheMakersFolderNamedAfterTheProduct)
{
    EXPECT_EQ (file, appData.getChildFile ("KestrovaDSP/usage_ping_KestrovaXenra.json"));
    EXPECT_EQ (getPingStateFile (appData, "Kestrova").getFileName(), "usage_ping_Kestrova.json");
}

TEST_F (PingStateFile, WithoutAnApplicationDataFolderNothingIsReadOrWritten)
{
    // An empty appData gives a File with no path: loading it gives the empty state, and saving to
    // it reports failure.
    const auto nowhere = getPingStateFile ({}, "KestrovaXenra");
    EXPECT_TRUE (nowhere.getFullPathName().isEmpty());
    EXPECT_EQ (loadPingState (nowhere), PingState {});
    EXPECT_FALSE (savePingState (nowhere, { "2026-12-14", "3.2.0", "" }));
}

TEST_F (PingStateFile, SavedBytesAreExactlyTheFixedLayout)
{
    // The quotes in the URL check that they are saved escaped with backslashes.
    const PingState state { "2026-12-14", "3.2.0", "https://www.kestrova-dsp.test/d?a=1&b=\"2\"" };
    ASSERT_TRUE (savePingState (file, state));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "{\r\n"
                                 "  \"last_ping_date\": \"2026-12-14\",\r\n"
                                 "  \"latest_version\": \"3.2.0\",\r\n"
                                 "  \"update_url\": \"https://www.kestrova-dsp.test/d?a=1&b=\\\"2\\\"\"\r\n"
                                 "}");

    // Created with its missing folder, and no temporary file left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                 | juce::File::ignoreHiddenFiles, "*"), 1);
    // One count skips hidden files and the other does not, so a leftover hidden temporary file
    // would show only in this second count.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PingStateFile, SaveReplacesTheWholeFileAndLoadsBack)
{
    // The 5000-byte leftover is longer than the new contents, so any of it left after the save
    // would spoil the JSON and the round trip.
    write (juce::String::repeatedString ("x", 5000));
    // A non-ASCII version, a tab and a backslash must all survive the escaping and read back
    // unchanged.
    const PingState state { "2026-12-14", juce::String::fromUTF8 ("3.2 \xc3\xa9"), "a\tb\\c" };
    ASSERT_TRUE (savePingState (file, state));
    EXPECT_EQ (loadPingState (file), state);
}

TEST_F (PingStateFile, UnwritableFolderWritesNothing)
{
    // The folder's name is taken by a file, so the folder cannot be created.
    appData.getChildFile ("KestrovaDSP").replaceWithText ("not a folder");
    EXPECT_FALSE (savePingState (file, { "2026-12-14", "", "" }));
    // The blocking file is unchanged: a failed save neither overwrites nor removes it.
    EXPECT_EQ (appData.getChildFile ("KestrovaDSP").loadFileAsString(), "not a folder");
}

TEST_F (PingStateFile, ReadsValuesTrimmed)
{
    // Whitespace around each value, including the escaped newline and tab, is trimmed, and the
    // unknown key is ignored.
    write ("{\"last_ping_date\": \" 2026-12-13\\n\", \"latest_version\": \"\\t3.2.0 \", \"update_url\": \"  u  \", \"other\": 1}");
    EXPECT_EQ (loadPingState (file), (PingState { "2026-12-13", "3.2.0", "u" }));
}

TEST_F (PingStateFile, MissingKeysAndOverlongValuesReadAsEmpty)
{
    write ("{\"latest_version\": \"" + juce::String::repeatedString ("9", 65) + "\", \"update_url\": \"u\"}");
    // Only the overlong field is dropped; the valid update_url still reads back.
    EXPECT_EQ (loadPingState (file), (PingState { "", "", "u" }));
}

TEST_F (PingStateFile, DamagedOrForeignContentsReadAsEmpty)
{
    // In order: a top-level array, a bare string, an unclosed object, an empty file, an extra
    // value nested ten deep, 500000 open brackets, and a string padded to 17000 characters. Each
    // must read as fully empty even though a valid date is present.
    const juce::String contents[] = {
        "[\"2026-12-14\", \"3.2.0\", \"u\"]",
        "\"2026-12-14\"",
        "{\"last_ping_date\": \"2026-12-14\"",
        "",
        "{\"last_ping_date\": \"2026-12-14\", \"n\": [[[[[[[[[[]]]]]]]]]]}",
        "{\"last_ping_date\": \"2026-12-14\", \"n\": " + juce::String::repeatedString ("[", 500000) + "}",
        "{\"last_ping_date\": \"2026-12-14\", \"pad\": \"" + juce::String::repeatedString ("x", 17000) + "\"}",
    };

    for (const auto& text : contents)
    {
        write (text);
        // The first 60 characters name the failing case without flooding the log with the long
        // ones.
        EXPECT_EQ (loadPingState (file), PingState {}) << text.substring (0, 60);
    }
}

TEST_F (PingStateFile, OnlyARegularFileIsRead)
{
    EXPECT_EQ (loadPingState (file), PingState {}); // missing

    // A directory at the path is not read as a file.
    file.createDirectory();
    EXPECT_EQ (loadPingState (file), PingState {});
    file.deleteRecursively();

    // A pipe would block a plain read for ever.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (loadPingState (file), PingState {});
    file.deleteFile();

    // Nor is a link to a device or to a file that reports no size and never ends.
    for (const auto* target : { "/dev/zero", "/proc/self/pagemap" })
    {
        // Each link leads to a source that never ends, so reading it to the end would never
        // finish.
        ASSERT_EQ (::symlink (target, file.getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (loadPingState (file), PingState {}) << target;
        file.deleteFile();
    }
}
} // namespace
} // namespace kestrova::common
