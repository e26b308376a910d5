// The host's editor commands on a private display (under Wine in a Windows build): snapshots read
// back what the plug-in's own window painted, and editors open and close while audio plays.
#include "tests/tools/HostProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace kestrova::test;

namespace
{
#if ! defined(_WIN32)
// Removes an environment variable (for the child processes started meanwhile) and restores it.
class ScopedUnsetEnv
{
public:
    explicit ScopedUnsetEnv (const char* n) : name (n)
    {
        if (const char* v = std::getenv (n))
            saved = v, had = true;
        ::unsetenv (n);
    }
    ~ScopedUnsetEnv()
    {
        if (had)
            ::setenv (name, saved.c_str(), 1);
    }

private:
    const char* name;
    std::string saved;
    bool had = false;
};
#endif
} // namespace

TEST (HostEditor, SnapshotHoldsThePixelsTheEditorPainted)
{
    ScratchFolder folder;
    const auto png = folder.file ("probe.png");
    const auto run = runHost ({ "snapshot", probeBundlePath().getFullPathName(), png.getFullPathName(), "--settle-ms", "500" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 320);
    ASSERT_EQ (image.getHeight(), 240);

    const struct
    {
        int x, y;
        juce::uint32 argb;
    } probes[] = {
        { 5, 5, 0xffff0000 }, { 315, 5, 0xff00ff00 }, { 5, 235, 0xff0000ff }, { 315, 235, 0xff808080 }, { 160, 120, 0xffffffff },
    };

    for (const auto& p : probes)
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), p.argb) << p.x << "," << p.y;
}

TEST (HostEditor, SnapshotWithoutADisplayOrEditorFailsCleanly)
{
    ScratchFolder folder;
#if ! defined(_WIN32) // a Windows desktop always has a display
    {
        ScopedUnsetEnv noDisplay ("DISPLAY");
        const auto run = runHost ({ "snapshot", probeBundlePath().getFullPathName(), folder.file ("x.png").getFullPathName() });
        EXPECT_EQ (run.exitCode, 2);
    }
#endif

    const auto run = runHost ({ "snapshot", folder.file ("Missing.vst3").getFullPathName(), folder.file ("x.png").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_FALSE (folder.file ("x.png").exists());
}

// The probe allocates and locks a mutex in every processBlock: the command sees both inside the
// bundle's process calls, apart from the wrapper's own callback lock, and fails.
TEST (HostEditor, EditorOpensAndClosesWhileAudioPlays)
{
    const auto run = runHost ({ "editor-cycles", probeBundlePath().getFullPathName(), "--cycles", "5", "--open-ms", "50" });
    const auto report = juce::JSON::parse (run.output);
    EXPECT_TRUE ((bool) report["allOpened"]) << run.output;
    const auto blocks = (juce::int64) report["blocks"];
    EXPECT_GT (blocks, 0);
    EXPECT_EQ ((int) report["nonFiniteSamples"], 0);

    if (! report.hasProperty ("processHeapCalls") || ! report.hasProperty ("processLocks"))
        GTEST_SKIP() << "the host cannot count heap calls and locks here";
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_FALSE ((bool) report["audioThreadClean"]);
    EXPECT_EQ ((juce::int64) report["processHeapCalls"]["allocations"], blocks);
    EXPECT_EQ ((juce::int64) report["processHeapCalls"]["frees"], blocks - 1);
    EXPECT_EQ ((juce::int64) report["processLocks"]["taken"], 2 * blocks);
    EXPECT_EQ ((juce::int64) report["processLocks"]["nested"], blocks);
}

// The four plug-ins' own editors through their real bundles: a picture of the editor's size with
// content, and many openings and closings while audio plays without a crash, a bad sample, memory
// that grows, or a heap call or lock on the audio thread (the wrapper's callback lock aside).
struct BundleEditor
{
    Bundle bundle;
    int width, height;
    const char* name;
};

class PluginEditor : public ::testing::TestWithParam<BundleEditor>
{
};

TEST_P (PluginEditor, SnapshotsAndSurvivesOpenCloseWhilePlaying)
{
    ScratchFolder folder;
    const auto png = folder.file ("editor.png");
    const auto shot = runHost ({ "snapshot", bundlePath (GetParam().bundle).getFullPathName(), png.getFullPathName(),
                                 "--settle-ms", "800" });
    ASSERT_EQ (shot.exitCode, 0) << shot.output;

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), GetParam().width);
    EXPECT_EQ (image.getHeight(), GetParam().height);

    // Painted, not an empty window: many different colours across the picture.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 50u);

    const auto run = runHost ({ "editor-cycles", bundlePath (GetParam().bundle).getFullPathName(), "--cycles", "40",
                                "--open-ms", "60" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    EXPECT_TRUE ((bool) report["allOpened"]);
    EXPECT_GT ((int) report["blocks"], 100);
    EXPECT_EQ ((int) report["nonFiniteSamples"], 0);
    // An editor that leaked its background alone would add about 2 MB per opening.
    EXPECT_LT ((juce::int64) report["rssAtEndKb"] - (juce::int64) report["rssAfterWarmUpKb"], 32 * 1024) << run.output;

    if (report.hasProperty ("processHeapCalls") && report.hasProperty ("processLocks"))
    {
        EXPECT_TRUE ((bool) report["audioThreadClean"]) << run.output;
        EXPECT_EQ ((juce::int64) report["processHeapCalls"]["allocations"], 0) << run.output;
        EXPECT_EQ ((juce::int64) report["processLocks"]["nested"], 0) << run.output;
        EXPECT_EQ ((juce::int64) report["processLocks"]["taken"], (juce::int64) report["blocks"]) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginEditor,
                          ::testing::Values (BundleEditor { Bundle::receiverXenra, 800, 600, "ReceiverXenra" },
                                             BundleEditor { Bundle::sendXenra, 800, 600, "SendXenra" },
                                             BundleEditor { Bundle::receiver, 1000, 600, "Receiver" },
                                             BundleEditor { Bundle::send, 333, 600, "Send" }),
                          [] (const auto& info) { return std::string (info.param.name); });
