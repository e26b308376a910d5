// What a host lists for each bundle: the parameters under the VST3 ids that JUCE derives from our
// string IDs, in layout order, with their default texts.
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace
{
struct ParameterListCase
{
    const char* label;
    Bundle bundle;
    std::vector<std::pair<const char*, const char*>> idAndDefaultText;
};

const ParameterListCase parameterListCases[] = {
    { "ReceiverXenra", Bundle::receiverXenra,
      { { "receiver", "Recv  1" }, { "sync_enabled", "Off" }, { "attack", "70" }, { "release", "400" },
        { "amount", "15.0" }, { "threshold", "-35" }, { "bypass", "Off" }, { "lookahead", "OFF" },
        { "eq_carve", "Off" }, { "meter_source", "Off" }, { "carve_freq", "2.00k" }, { "carve_depth", "12.0 dB" },
        { "carve_width", "0.70" } } },
    { "Receiver", Bundle::receiver,
      { { "receiver", "Receive 1" }, { "sync_enabled", "Off" }, { "attack", "70" }, { "release", "400" },
        { "amount", "15.0" }, { "threshold", "-35" }, { "bypass", "Off" }, { "lookahead", "OFF" } } },
    { "SendXenra", Bundle::sendXenra,
      { { "bus", "Send  1" }, { "gate", "-60" }, { "compEnabled", "Off" }, { "eqEnabled", "Off" },
        { "compressorFirst", "On" }, { "preProcess", "Off" }, { "sendBypass", "Off" }, { "compThreshold", "40.00" },
        { "compMakeup", "0.0" }, { "compLimit", "Off" }, { "lowShelfFreq", "100.0" }, { "lowShelfGain", "0.0" },
        { "peakFreq", "1000" }, { "peakGain", "0.0" }, { "peakQ", "0.70" }, { "highShelfFreq", "8000" },
        { "highShelfGain", "0.0" } } },
    { "Send", Bundle::send, { { "bus", "Send 1" }, { "gate", "-60" } } },
};

// As the test name: raw bytes (pointers among them) would change the name from build to build.
void PrintTo (const ParameterListCase& c, std::ostream* os)
{
    *os << c.label;
}

class ParameterList : public ::testing::TestWithParam<ParameterListCase>
{
};
} // namespace

TEST_P (ParameterList, HostListsTheParametersInOrderWithTheirDefaults)
{
    const auto& c = GetParam();
    const auto params = bundleInfo (c.bundle)["parameters"];
    // A plug-in without its own bypass parameter gets one from the wrapper, after its own.
    ASSERT_GE (params.size(), (int) c.idAndDefaultText.size());

    for (size_t i = 0; i < c.idAndDefaultText.size(); ++i)
    {
        const auto& [id, text] = c.idAndDefaultText[i];
        EXPECT_EQ (params[(int) i]["id"].toString(), vst3IdFor (id)) << "parameter " << i << " should be " << id;
        EXPECT_EQ (params[(int) i]["defaultText"].toString(), juce::String (text)) << id;
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, ParameterList, ::testing::ValuesIn (parameterListCases),
                          [] (const auto& info) { return std::string (info.param.label); });
