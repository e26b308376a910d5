// What decides whether a voice reaches a receiver across the bus: the send's gate and send
// bypass, the receiver's threshold and bypass. Bus and receiver numbers never separate them:
// every receiver hears every send.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
struct RoutingCase
{
    const char* label;
    Bundle send, receiver;
    std::vector<std::pair<juce::String, juce::var>> sendParameters, receiverParameters;
    bool ducks;
};

// The voice peaks at -12 dBFS; the receivers' threshold is -35 dB unless a case moves it.
const RoutingCase routingCases[] = {
    { "GateBelowTheVoice", Bundle::sendXenra, Bundle::receiverXenra, { { "gate", -20 } }, {}, true },
    { "GateAboveTheVoice", Bundle::sendXenra, Bundle::receiverXenra, { { "gate", -6 } }, {}, false },
    { "FirstGenerationGateAboveTheVoice", Bundle::send, Bundle::receiver, { { "gate", -6 } }, {}, false },
    { "SendBypass", Bundle::sendXenra, Bundle::receiverXenra, { { "sendBypass", 1 } }, {}, false },
    { "ThresholdAboveTheVoice", Bundle::sendXenra, Bundle::receiverXenra, {}, { { "threshold", -10 } }, false },
    { "ReceiverBypassed", Bundle::sendXenra, Bundle::receiverXenra, {}, { { "bypass", 1 } }, false },
    { "FirstGenerationReceiverBypassed", Bundle::send, Bundle::receiver, {}, { { "bypass", 1 } }, false },
    { "OtherBusAndReceiverNumbers", Bundle::sendXenra, Bundle::receiverXenra, { { "bus", 2 } }, { { "receiver", 3 } }, true },
    { "FirstGenerationOtherNumbers", Bundle::send, Bundle::receiverXenra, { { "bus", 3 } }, { { "receiver", 1 } }, true },
};

// As the test name: raw bytes (pointers among them) would change the name from build to build.
void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << c.label;
}

class BusRouting : public ::testing::TestWithParam<RoutingCase>
{
};
} // namespace

TEST_P (BusRouting, VoiceDucksTheMusicOnlyWhenGateThresholdAndBypassesLetItThrough)
{
    const auto& c = GetParam();
    auto scenario = DuckingScenario::between (c.send, c.receiver, 2); // 100 ms lookahead
    scenario.sendParameters = c.sendParameters;
    scenario.receiverParameters = c.receiverParameters;
    scenario.seconds = 1.5;
    scenario.voiceStartBlock = 40;
    scenario.voiceEndBlock = 80;

    ScratchFolder folder;
    const auto r = renderDucking (folder, scenario);
    ASSERT_EQ (r.result.run.exitCode, 0);

    if (c.ducks)
    {
        expectGainFollowsModel (r, scenario);
        return;
    }

    // Nothing reached the gain stage: the output is the music, delayed by the lookahead, bit for bit.
    const int L = scenario.lookaheadSamples();

    for (int n = 0; n < r.musicOut.getNumSamples(); ++n)
        ASSERT_EQ (r.musicOut.getSample (0, n), n < L ? 0.0f : r.musicIn.getSample (0, n - L)) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Cases, BusRouting, ::testing::ValuesIn (routingCases),
                          [] (const auto& info) { return std::string (info.param.label); });
