// Every built bundle, loaded by our console host, shows the family's identity.
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

using namespace kestrova::test;

namespace
{
// One instantiation of the suite: the bundle to load and the plug-in name its info output must
// report.
struct IdentityCase
{
    // Printed as the parameter and used by the name generator as the test's name suffix, so it
    // must hold only letters, digits and underscores.
    const char* label;
    Bundle bundle;
    const char* pluginName;
};

const IdentityCase identityCases[] = {
    { "ReceiverXenra", Bundle::receiverXenra, "RECEIVE+KestrovaXENRA" },
    { "SendXenra", Bundle::sendXenra, "SEND+KestrovaXENRA" },
    { "Receiver", Bundle::receiver, "RECEIVE-Kestrova" },
    { "Send", Bundle::send, "SEND-Kestrova" },
};

// As the test name: raw bytes (pointers among them) would change the name from build to build.
void PrintTo (const IdentityCase& c, std::ostream* os)
{
    *os << c.label;
}

class BundleIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

// Returns the first bus listed under the given direction, or a void var when the property is
// missing or has no entries; reading "channels" from a void var gives 0, so a missing bus fails
// the checks below instead of stopping the test.
juce::var busAt (const juce::var& info, const char* direction)
{
    const auto buses = info.getProperty (direction, {});
    return buses.size() > 0 ? buses[0] : juce::var();
}
} // namespace

TEST_P (BundleIdentity, HostSeesNameVendorVersionCategoryAndStereoBuses)
{
    const auto& c = GetParam();
    // The host's info command prints the bundle's properties as one JSON object on stdout, which
    // is run.output.
    const auto run = runHost ({ "info", bundlePath (c.bundle).getFullPathName() });
    // Asserts rather than expects: a host that hung or failed leaves no JSON worth checking.
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto info = juce::JSON::parse (run.output);
    ASSERT_TRUE (info.isObject()) << run.output;

    EXPECT_EQ (info["name"].toString(), juce::String (c.pluginName));
    EXPECT_EQ (info["vendor"].toString(), "Kestrova DSP");
    EXPECT_EQ (info["version"].toString(), "3.1.0");
    EXPECT_EQ (info["category"].toString(), "Fx|Tools");
    EXPECT_FALSE ((bool) info["isInstrument"]);

    // Each direction's first bus must be a two-channel stereo bus, with the direction named in the
    // failure message.
    for (auto direction : { "inputs", "outputs" })
    {
        const auto bus = busAt (info, direction);
        EXPECT_EQ ((int) bus["channels"], 2) << direction;
        EXPECT_EQ (bus["layout"].toString(), "Stereo") << direction;
    }

    EXPECT_EQ ((int) info["latencyPrepared"], 0) << "a new instance has no lookahead";
}

// Naming each instance by its label keeps test names the same from build to build, matching what
// PrintTo prints.
INSTANTIATE_TEST_SUITE_P (Bundles, BundleIdentity, ::testing::ValuesIn (identityCases),
                          [] (const auto& info) { return std::string (info.param.label); });
