// New sends take bus numbers 1, 2, 3, 4, 1, ... and new receivers receiver numbers likewise, from
// one counter per kind shared by both generations and by every host process; a user's choice
// moves the counter on. Sends and receivers never draw from each other's counter.
#include "tests/e2e/MultiProcessRender.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrova::test;

namespace
{
struct Created
{
    Bundle bundle;
    std::optional<int> userNumber = {}; // set by the host right after creating it
};

struct NumberingCase
{
    const char* label;
    std::vector<Created> first, second; // second: created afterwards in another process (if any)
    std::vector<int> expectedFirst, expectedSecond;
};

constexpr Bundle sX = Bundle::sendXenra, rX = Bundle::receiverXenra, s1 = Bundle::send, r1 = Bundle::receiver;

const NumberingCase numberingCases[] = {
    { "EachKindCountsOneToFourAndAgainAcrossGenerations",
      { { sX }, { rX }, { s1 }, { r1 }, { sX }, { rX }, { s1 }, { r1 }, { sX }, { rX } }, {},
      { 1, 1, 2, 2, 3, 3, 4, 4, 1, 1 }, {} },
    { "AUserChoiceMovesItsKindsCounterOn",
      { { s1 }, { sX, 3 }, { s1 }, { rX, 2 }, { r1 }, { sX, 4 }, { s1 } }, {},
      { 1, 3, 4, 2, 3, 4, 1 }, {} },
    { "ASecondProcessContinuesTheCount",
      { { sX }, { rX }, { s1 } }, { { s1 }, { r1 }, { sX }, { sX }, { rX } },
      { 1, 1, 2 }, { 3, 2, 4, 1, 3 } },
};

bool isSend (Bundle b) { return b == Bundle::sendXenra || b == Bundle::send; }

juce::var trackOf (const char* name, const std::vector<Created>& plugins)
{
    juce::Array<juce::var> chain;

    for (auto& p : plugins)
    {
        auto parameters = obj ({});

        if (p.userNumber.has_value())
            parameters.getDynamicObject()->setProperty (isSend (p.bundle) ? "bus" : "receiver", *p.userNumber - 1);

        chain.add (obj ({ { "bundle", bundlePath (p.bundle).getFullPathName() }, { "parameters", parameters } }));
    }

    return obj ({ { "name", name }, { "input", obj ({ { "type", "silence" } }) }, { "plugins", chain } });
}

// The numbers the plug-ins on a track show (choice index + 1), in creation order.
std::vector<int> numbersOn (const juce::var& report, const char* track, const std::vector<Created>& plugins)
{
    std::vector<int> numbers;

    for (int i = 0; i < (int) plugins.size(); ++i)
    {
        const auto value = finalParameter (reportedPlugin (report, track, i), isSend (plugins[(size_t) i].bundle) ? "bus" : "receiver")["value"];
        numbers.push_back (value.isVoid() ? -1 : (int) std::lround ((double) value * 3.0) + 1);
    }

    return numbers;
}

// As the test name: raw bytes (pointers among them) would change the name from build to build.
void PrintTo (const NumberingCase& c, std::ostream* os)
{
    *os << c.label;
}

class AssignmentNumbers : public ::testing::TestWithParam<NumberingCase>
{
};
} // namespace

TEST_P (AssignmentNumbers, NewInstancesNumberThemselvesFromTheSharedCounters)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    juce::Array<juce::var> tracks { trackOf ("first", c.first) };

    if (! c.second.empty())
        tracks.add (trackOf ("second", c.second));

    const auto scenario = writeScenario (folder, obj ({ { "seconds", 0.1 }, { "tracks", tracks } }));

    if (c.second.empty())
    {
        const auto r = renderScenario (folder, scenario);
        ASSERT_EQ (r.run.exitCode, 0);
        EXPECT_EQ (numbersOn (r.report, "first", c.first), c.expectedFirst);
        return;
    }

    // The second process creates its plug-ins only once the first has created all of its own; the
    // barrier keeps the first alive (holding the counters) until the second has rendered a block.
    const auto loaded = folder.file ("first.loaded").getFullPathName();
    const auto r = renderInProcesses (scenario, { { "first", { "--loaded", loaded } }, { "second", { "--after", loaded } } });
    ASSERT_EQ (r[0].run.exitCode, 0);
    ASSERT_EQ (r[1].run.exitCode, 0);
    EXPECT_EQ (numbersOn (r[0].report, "first", c.first), c.expectedFirst);
    EXPECT_EQ (numbersOn (r[1].report, "second", c.second), c.expectedSecond);
}

INSTANTIATE_TEST_SUITE_P (Cases, AssignmentNumbers, ::testing::ValuesIn (numberingCases),
                          [] (const auto& info) { return std::string (info.param.label); });
