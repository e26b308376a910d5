// The console host itself: failures are reported, never crashed on; renders keep the timeline.
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

#include <set>

using namespace kestrova::test;

TEST (HostCommand, BundlesThatCannotLoadGiveAnErrorAndExitCodeOne)
{
    ScratchFolder folder;
    const auto fake = folder.file ("Broken.vst3");
    fake.getChildFile ("Contents/x86_64-linux").createDirectory();
    fake.getChildFile ("Contents/x86_64-linux/Broken.so").replaceWithText ("not an ELF file");

    for (auto path : { folder.file ("Missing.vst3"), fake, folder.path() })
    {
        const auto run = runHost ({ "info", path.getFullPathName() });
        ASSERT_TRUE (run.finished) << path.getFullPathName();
        EXPECT_EQ (run.exitCode, 1) << path.getFullPathName();
        EXPECT_TRUE (run.output.isEmpty()) << "errors go to stderr, stdout stays machine-readable";
    }
}

TEST (HostCommand, MalformedScenariosAndUnknownParametersFailCleanly)
{
    ScratchFolder folder;
    const auto receiver = bundlePath (Bundle::receiverXenra).getFullPathName();
    const auto sine = obj ({ { "type", "sine" } });

    const juce::var cases[] = {
        obj ({ { "seconds", 0.1 } }), // no tracks
        obj ({ { "seconds", 0.1 }, { "tracks", list ({ obj ({ { "input", obj ({ { "type", "laser" } }) } }) }) } }),
        obj ({ { "seconds", 0.1 }, { "blockSize", 0 }, { "tracks", list ({ obj ({ { "input", sine } }) }) } }),
        obj ({ { "seconds", 0.1 },
               { "tracks", list ({ obj ({ { "input", sine },
                                          { "plugins", list ({ obj ({ { "bundle", receiver },
                                                                      { "parameters", obj ({ { "noSuchId", 1 } }) } }) }) } }) }) } }),
        obj ({ { "seconds", 0.1 },
               { "tracks", list ({ obj ({ { "input", sine }, { "plugins", list ({ obj ({ { "bundle", "/nowhere/X.vst3" } }) }) } }) }) } }),
        obj ({ { "seconds", 0.1 }, { "pieces", 0 }, { "tracks", list ({ obj ({ { "input", sine } }) }) } }),
        obj ({ { "seconds", 0.1 }, { "pieces", list ({}) }, { "tracks", list ({ obj ({ { "input", sine } }) }) } }),
        obj ({ { "seconds", 0.1 }, { "pieces", list ({ 64, -1 }) }, { "tracks", list ({ obj ({ { "input", sine } }) }) } }),
        obj ({ { "seconds", 0.1 }, { "pieces", "64" }, { "tracks", list ({ obj ({ { "input", sine } }) }) } }),
    };

    int index = 0;

    for (auto& scenario : cases)
    {
        const auto r = renderScenario (folder, writeScenario (folder, scenario, "case" + juce::String (index++) + ".json"));
        ASSERT_TRUE (r.run.finished);
        EXPECT_EQ (r.run.exitCode, 1) << juce::JSON::toString (scenario, true);
    }

    const auto run = runHost ({ "render", folder.file ("absent.json").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
}

// Each bundle alone at its defaults (no send is playing, no lookahead) passes a sine through
// unchanged, on every block size.
TEST (HostCommand, EveryBundleAtDefaultsPassesAudioThroughUnchanged)
{
    ScratchFolder folder;

    for (auto b : { Bundle::receiverXenra, Bundle::sendXenra, Bundle::receiver, Bundle::send })
        for (int blockSize : { 64, 333 })
        {
            const auto name = bundlePath (b).getFileNameWithoutExtension() + juce::String (blockSize);
            const auto scenario = obj ({
                { "sampleRate", 44100 }, { "blockSize", blockSize }, { "seconds", 0.5 },
                { "tracks", list ({ obj ({ { "name", "t" },
                                           { "input", obj ({ { "type", "sine" }, { "frequency", 997 }, { "levelDb", -6 } }) },
                                           { "plugins", list ({ obj ({ { "bundle", bundlePath (b).getFullPathName() } }) }) },
                                           { "inputCopy", name + "_in.wav" },
                                           { "output", name + "_out.wav" } }) }) } });
            const auto r = renderScenario (folder, writeScenario (folder, scenario, name + ".json"));
            ASSERT_EQ (r.run.exitCode, 0) << name;
            EXPECT_EQ (reportedLatency (r.report, "t", 0, 0, "latencyPrepared"), 0) << name;

            const auto in = readWav (folder.file (name + "_in.wav"));
            const auto out = readWav (folder.file (name + "_out.wav"));
            ASSERT_EQ (in.getNumSamples(), 22050);
            ASSERT_EQ (out.getNumSamples(), 22050);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < in.getNumSamples(); ++i)
                    ASSERT_EQ (in.getSample (c, i), out.getSample (c, i)) << name << " channel " << c << " sample " << i;
        }
}

// Two host processes kept in step by the barrier file both finish; a barrier file that is not
// fresh makes them stop with an error instead of hanging or running out of step.
TEST (HostCommand, TwoProcessBarrierRunsBothAndRefusesAStaleFile)
{
    ScratchFolder folder;
    const auto scenario = writeScenario (folder, obj ({
        { "seconds", 0.3 }, { "blockSize", 128 },
        { "tracks", list ({ obj ({ { "name", "a" }, { "input", obj ({ { "type", "noise" } }) }, { "output", "a.wav" } }),
                            obj ({ { "name", "b" }, { "input", obj ({ { "type", "noise" } }) }, { "output", "b.wav" } }) }) } }));

    auto argsFor = [&] (const char* track, int rank, const juce::File& barrier)
    {
        return juce::StringArray { "render", scenario.getFullPathName(), "--only", track, "--barrier",
                                   barrier.getFullPathName(), "--rank", juce::String (rank), "--ranks", "2",
                                   "--report", folder.file (juce::String (track) + ".json").getFullPathName() };
    };

    const auto barrier = folder.file ("barrier");
    const auto runs = runHostsTogether ({ argsFor ("a", 0, barrier), argsFor ("b", 1, barrier) });

    for (auto& r : runs)
        EXPECT_EQ (r.exitCode, 0);

    EXPECT_EQ (readWav (folder.file ("a.wav")).getNumSamples(), 14400);
    EXPECT_EQ (readWav (folder.file ("b.wav")).getNumSamples(), 14400);

    // The used file's counter is far past turn 0: a new run on it refuses at once, where waiting
    // for a turn would see no progress for two minutes first.
    const auto stale = runHost (argsFor ("a", 0, barrier), 90000);
    EXPECT_TRUE (stale.finished);
    EXPECT_EQ (stale.exitCode, 1);
}

// With "pieces" every block is played in process calls of those sizes, laid along the timeline and
// cut again at every block's end, each with the position of its first sample. The probe writes, per
// sample, the position it was given plus the sample's place in the call, and the call's length.
TEST (HostCommand, PiecesPlayEachBlockInCallsOfTheirOwnAtTheirOwnPositions)
{
    struct PiecesCase
    {
        const char* label;
        juce::var pieces;
        int blockSize;
        std::vector<int> sizes; // along the timeline, repeated; empty: whole blocks
    };
    const PiecesCase cases[] = {
        { "WholeBlocks", {}, 128, {} },
        { "OneSize", 32, 128, { 32 } },
        { "SizesRunOnAcrossBlocks", list ({ 50, 78, 4 }), 128, { 50, 78, 4 } },
        { "SizeLongerThanABlock", 100, 64, { 100 } },
    };
    constexpr juce::int64 startSample = 1000;
    constexpr int numSamples = 4800; // 0.1 s: the last block is shorter

    ScratchFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto scenario = obj ({
            { "sampleRate", 48000 }, { "blockSize", c.blockSize }, { "seconds", 0.1 }, { "startSample", startSample },
            { "tracks", list ({ obj ({ { "name", "probe" }, { "input", obj ({ { "type", "noise" } }) },
                                       { "plugins", list ({ obj ({ { "bundle", probeBundlePath().getFullPathName() } }) }) },
                                       { "output", juce::String (c.label) + ".wav" } }) }) } });
        if (! c.pieces.isVoid())
            scenario.getDynamicObject()->setProperty ("pieces", c.pieces);

        const auto r = renderScenario (folder, writeScenario (folder, scenario, juce::String (c.label) + ".json"));
        ASSERT_EQ (r.run.exitCode, 0);
        const auto out = readWav (folder.file (juce::String (c.label) + ".wav"));
        ASSERT_EQ (out.getNumSamples(), numSamples);

        // The calls' ends: every block's end and every end of a size along the timeline.
        std::set<int> ends;
        for (int end = c.blockSize; end < numSamples; end += c.blockSize)
            ends.insert (end);
        for (int end = 0, i = 0; ! c.sizes.empty() && end < numSamples; ++i)
            ends.insert (end += c.sizes[(size_t) i % c.sizes.size()]);
        ends.insert (numSamples);

        int start = 0;
        for (auto end : ends)
        {
            if (end > numSamples)
                break;
            for (int n = start; n < end; ++n)
            {
                ASSERT_EQ (out.getSample (0, n), (float) (startSample + n)) << "sample " << n;
                ASSERT_EQ (out.getSample (1, n), (float) (end - start)) << "sample " << n;
            }
            start = end;
        }
    }
}
