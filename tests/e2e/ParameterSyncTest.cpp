// Receivers with sync on, in two host processes playing in real time: a change on one reaches the
// other within its own generation only, leaves the per-instance settings alone, and nothing is
// exchanged while the host renders offline (even when it renders at real-time speed).
#include "tests/e2e/MultiProcessRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace kestrova::test;

namespace
{
using Settings = std::vector<std::pair<const char*, juce::var>>;

// What one generation's sync carries, what it never touches, receiver A's own settings (made at
// load, every one of them unlike B's change) and receiver B's change part-way through.
struct SyncGeneration
{
    Bundle bundle;
    std::vector<const char*> synced, excluded;
    Settings own, change;
};

const SyncGeneration edition {
    Bundle::receiverXenra,
    { "attack", "release", "amount", "threshold", "eq_carve", "carve_freq", "carve_depth", "carve_width", "lookahead" },
    { "receiver", "sync_enabled", "bypass", "meter_source" },
    { { "sync_enabled", 1 }, { "receiver", 1 }, { "attack", 30 }, { "release", 250 }, { "amount", 8 },
      { "threshold", -40 }, { "eq_carve", 0 }, { "carve_freq", 500 }, { "carve_depth", 6 }, { "carve_width", 0.5 },
      { "lookahead", 1 }, { "bypass", 0 }, { "meter_source", 0 } },
    { { "attack", 120 }, { "release", 900 }, { "amount", 22.5 }, { "threshold", -20 }, { "eq_carve", 1 },
      { "carve_freq", 3000 }, { "carve_depth", 18.5 }, { "carve_width", 1.5 }, { "lookahead", 2 },
      { "receiver", 3 }, { "meter_source", 1 }, { "bypass", 1 } },
};

const SyncGeneration firstGeneration {
    Bundle::receiver,
    { "attack", "release", "amount", "threshold", "lookahead" },
    { "receiver", "sync_enabled", "bypass" },
    { { "sync_enabled", 1 }, { "receiver", 1 }, { "attack", 30 }, { "release", 250 }, { "amount", 8 },
      { "threshold", -40 }, { "lookahead", 1 }, { "bypass", 0 } },
    { { "attack", 120 }, { "release", 900 }, { "amount", 22.5 }, { "threshold", -20 }, { "lookahead", 2 },
      { "receiver", 3 }, { "bypass", 1 } },
};

struct SyncCase
{
    const char* label;
    const SyncGeneration *a, *b;
    bool realtime;
    bool shared; // A ends with B's synced settings
    bool bChangesBeforePlaying = false; // B's settings made at load instead of at 1 s
};

const SyncCase syncCases[] = {
    { "EditionReceiversShareNineSettings", &edition, &edition, true, true },
    { "FirstGenerationReceiversShareFiveSettings", &firstGeneration, &firstGeneration, true, true },
    { "EditionReceiverIgnoresFirstGeneration", &edition, &firstGeneration, true, false },
    { "FirstGenerationReceiverIgnoresEdition", &firstGeneration, &edition, true, false },
    { "EditionReceiversRenderingOffline", &edition, &edition, false, false },
    { "FirstGenerationReceiversRenderingOffline", &firstGeneration, &firstGeneration, false, false },
    // Settings made before a receiver has played since sync was switched on are never published.
    { "SettingsMadeBeforePlayingStayLocal", &edition, &edition, true, false, true },
};

juce::var settingsJson (const Settings& settings)
{
    auto o = obj ({});

    for (auto& [id, value] : settings)
        o.getDynamicObject()->setProperty (id, value);

    return o;
}

// Both receivers play a steady signal for 3 s, paced in real time in both modes, so that the 500 ms
// polls run many times after B's change at 1 s (and after the render, while the host settles).
juce::var syncScenario (const SyncCase& c)
{
    auto track = [] (const char* name, const SyncGeneration& g, const juce::var& parameters, const juce::var& changes)
    {
        return obj ({ { "name", name },
                      { "input", obj ({ { "type", "dc" }, { "levelDb", -6 } }) },
                      { "plugins", list ({ obj ({ { "bundle", bundlePath (g.bundle).getFullPathName() },
                                                  { "parameters", parameters }, { "changes", changes } }) }) } });
    };

    Settings bAtLoad { { "sync_enabled", 1 } };
    auto bChanges = list ({});

    // Not bypassed: B must play, so that only the time of its settings keeps them local.
    if (c.bChangesBeforePlaying)
        std::copy_if (c.b->change.begin(), c.b->change.end(), std::back_inserter (bAtLoad),
                      [] (auto& s) { return juce::String (s.first) != "bypass"; });
    else
        bChanges = list ({ obj ({ { "seconds", 1.0 }, { "parameters", settingsJson (c.b->change) } }) });

    return obj ({ { "seconds", 3.0 }, { "realtime", c.realtime }, { "paced", true }, { "settleMs", 700 },
                  { "tracks", list ({ track ("a", *c.a, settingsJson (c.a->own), list ({})),
                                      track ("b", *c.b, settingsJson (bAtLoad), bChanges) }) } });
}

bool changes (const Settings& settings, const char* id)
{
    return std::any_of (settings.begin(), settings.end(), [id] (auto& s) { return juce::String (s.first) == id; });
}

// As the test name: raw bytes (pointers among them) would change the name from build to build.
void PrintTo (const SyncCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParameterSync : public ::testing::TestWithParam<SyncCase>
{
};
} // namespace

TEST_P (ParameterSync, ReceiverTakesTheOthersChangeOnlyWhenItsOwnGenerationSyncsInRealTime)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    const auto results = renderInProcesses (writeScenario (folder, syncScenario (c)), { { "a", {} }, { "b", {} } });

    for (auto& r : results)
        ASSERT_EQ (r.run.exitCode, 0);

    const auto a = reportedPlugin (results[0].report, "a", 0), b = reportedPlugin (results[1].report, "b", 0);

    for (auto* id : c.a->synced)
    {
        const auto own = textAtLoad (a, id);
        const auto finalA = finalParameter (a, id);
        ASSERT_TRUE (finalA.isObject()) << id;

        if (! c.shared)
        {
            EXPECT_EQ (finalA["text"].toString(), own) << id;
            continue;
        }

        const auto finalB = finalParameter (b, id);
        ASSERT_NE (own, finalB["text"].toString()) << id << ": the case must change every synced setting";
        EXPECT_EQ (finalA["text"].toString(), finalB["text"].toString()) << id;
        EXPECT_NEAR ((double) finalA["value"], (double) finalB["value"], 1.0e-3) << id;
    }

    // Receiver number, sync switch, bypass (and the meter switch) belong to each instance, even
    // when the other receiver changed them along with its synced settings.
    for (auto* id : c.a->excluded)
    {
        const auto own = textAtLoad (a, id);
        ASSERT_TRUE (finalParameter (a, id).isObject()) << id;
        EXPECT_EQ (finalParameter (a, id)["text"].toString(), own) << id;

        if (c.shared && changes (c.b->change, id))
        {
            ASSERT_NE (finalParameter (b, id)["text"].toString(), own) << id << ": B's change must differ";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ParameterSync, ::testing::ValuesIn (syncCases),
                          [] (const auto& info) { return std::string (info.param.label); });
