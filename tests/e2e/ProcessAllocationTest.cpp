// The audio thread never allocates, counted where a host sees it: our host counts the heap calls
// that a bundle's code makes inside each of its process calls (JUCE's VST3 wrapper included), from
// the first block on, across a prepare between two passes, for every bundle and both processing
// roads. A probe bundle that allocates once per block shows that the count sees inside a bundle
// and leaves the host's own side of the call out.
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace
{
juce::var track (const char* name, int channels, juce::var input, const juce::File& bundle, juce::var parameters)
{
    return obj ({ { "name", name }, { "channels", channels }, { "input", input },
                  { "plugins", list ({ obj ({ { "bundle", bundle.getFullPathName() }, { "parameters", parameters } }) }) } });
}
} // namespace

TEST (ProcessAllocations, NoBundleAllocatesInsideItsProcessCalls)
{
    constexpr int blockSize = 256, passes = 2;
    constexpr double seconds = 1.5;
    const auto voice = [] (int seed) { return obj ({ { "type", "voice" }, { "levelDb", -6 }, { "seed", seed },
                                                     { "segments", list ({ list ({ 0.2, 1.2 }) }) } }); };
    const auto music = obj ({ { "type", "music" }, { "levelDb", -6 } });

    ScratchFolder folder;
    const auto scenario = obj ({
        { "sampleRate", 48000 }, { "blockSize", blockSize }, { "seconds", seconds }, { "passes", passes },
        { "tracks", list ({
            track ("voice", 2, voice (1), bundlePath (Bundle::sendXenra), obj ({ { "compEnabled", 1 }, { "eqEnabled", 1 } })),
            track ("voice2", 1, voice (2), bundlePath (Bundle::send), obj ({ { "bus", 2 } })),
            track ("music", 2, music, bundlePath (Bundle::receiverXenra), obj ({ { "lookahead", "100 ms" }, { "eq_carve", 1 } })),
            track ("music2", 2, music, bundlePath (Bundle::receiver), obj ({ { "lookahead", "50 ms" } })),
            track ("bypassed", 2, music, bundlePath (Bundle::receiverXenra), obj ({ { "bypass", 1 } })),
            track ("sendBypassed", 2, voice (3), bundlePath (Bundle::sendXenra), obj ({ { "sendBypass", 1 } })),
            track ("probe", 2, music, probeBundlePath(), obj ({})) }) } });

    const auto r = renderScenario (folder, writeScenario (folder, scenario));
    ASSERT_EQ (r.run.exitCode, 0) << r.run.output;

    const auto* tracks = r.report["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    if (! r.report["tracks"][0]["plugins"][0].hasProperty ("processHeapCalls"))
        GTEST_SKIP() << "the host cannot count heap calls here";

    const juce::int64 blocks = passes * (((juce::int64) std::lround (seconds * 48000.0) + blockSize - 1) / blockSize);
    for (const auto& t : *tracks)
    {
        const auto calls = t["plugins"][0]["processHeapCalls"];
        const auto allocations = (juce::int64) calls["allocations"], frees = (juce::int64) calls["frees"];
        if (t["name"].toString() == "probe")
        {
            EXPECT_EQ (allocations, blocks);
            EXPECT_EQ (frees, blocks - 1);
            continue;
        }
        EXPECT_EQ (allocations, 0) << t["name"].toString();
        EXPECT_EQ (frees, 0) << t["name"].toString();
    }
}
