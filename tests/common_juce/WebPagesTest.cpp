/*
 * Checks that pages reach a browser only when they belong to the maker's website. Each case opens
 * a page through a recording launcher and compares what, if anything, was launched. On Linux a
 * second test puts a fake xdg-open first on PATH and checks that the system opener receives the
 * URL as a single argument.
 */
#include "common/update/UpdateSettings.h"
#include "common/update/WebPages.h"
#include "tests/common_juce/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kestrova::common
{
namespace
{
// The root of the maker's website, built from the built-in settings with an empty path; the cases
// append their paths to it.
const juce::String site = makerWebsitePage (builtInUpdateServiceSettings(), "");
}

TEST (WebPages, OnlyPagesOfTheMakersWebsiteReachTheBrowser)
{
    struct Case
    {
        const char* what;
        std::function<bool (const BrowserLauncher&)> open;
        juce::String expected; // empty: refused
    };
    // The refused cases cover another host, a quote, a dollar sign and the same site over plain
    // http. An empty update link falls back to the software page.
    const Case cases[] = {
        { "manual", [] (auto& l) { return openManualPage ("/manual-xenra", l); }, site + "/manual-xenra" },
        { "update link", [] (auto& l) { return openUpdatePage (site + "/download?v=3.2&os=linux", l); }, site + "/download?v=3.2&os=linux" },
        { "no update link", [] (auto& l) { return openUpdatePage ({}, l); }, makerSoftwarePageUrl() },
        { "another site", [] (auto& l) { return openUpdatePage ("https://elsewhere.example/x", l); }, {} },
        { "quote", [] (auto& l) { return openUpdatePage (site + "/a'b", l); }, {} },
        { "dollar", [] (auto& l) { return openUpdatePage (site + "/$(reboot)", l); }, {} },
        { "plain http", [] (auto& l) { return openMakerWebPage ("http:" + site.fromFirstOccurrenceOf (":", false, false), l); }, {} },
    };

    for (const auto& c : cases)
    {
        juce::StringArray launched;
        // Records each URL instead of opening a browser and always reports success, so the outcome
        // depends only on the page check.
        const BrowserLauncher record = [&] (const juce::String& url) { launched.add (url); return true; };
        const bool opened = c.open (record);

        // A refused page must both return false and launch nothing; an accepted one must launch
        // exactly its expected URL, once.
        EXPECT_EQ (opened, c.expected.isNotEmpty()) << c.what;
        EXPECT_EQ (launched, c.expected.isNotEmpty() ? juce::StringArray { c.expected } : juce::StringArray()) << c.what;
    }
}

#if JUCE_LINUX
// The URL reaches the opener as one argument, untouched by any shell (';' and '&' are valid in a
// URL and would end a shell command).
TEST (WebPages, TheSystemOpenerGetsTheUrlAsOneArgument)
{
    const auto bin = test::freshFolder ("opener");
    const auto record = bin.getChildFile ("argv.txt");
    const auto opener = bin.getChildFile ("xdg-open");
    // The fake opener writes the argument count and the first argument to a temporary file, then
    // renames it. The record therefore appears only once complete, and the wait below never reads
    // half a file.
    opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName() + ".tmp\"\nmv \""
                            + record.getFullPathName() + ".tmp\" \"" + record.getFullPathName() + "\"\n",
                            false, false, "\n");
    opener.setExecutePermission (true);

    // PATH is saved here and restored right after the call. The fake folder goes first, so its
    // opener is found before any real one.
    const std::string savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    ::setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);

    // Holds an ampersand and a semicolon, both of which a shell would treat as command separators.
    const auto url = site + "/p?a=1&b=2;touch";
    EXPECT_TRUE (openMakerWebPage (url));
    ::setenv ("PATH", savedPath.c_str(), 1);

    // The opener runs detached; wait for its record.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! record.existsAsFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    juce::StringArray lines;
    record.readLines (lines);
    ASSERT_GE (lines.size(), 2);
    // Exactly one argument, identical to the URL.
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], url);
}
#endif
} // namespace kestrova::common
