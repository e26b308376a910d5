// What the real bundles call on the component handler that a host gives their controller, seen
// by a VST3 host of our own: nothing arrives while the host is inside a call that sets state (a
// host may hold a lock there that its handler takes too; Ardour 7.3 does when it loads a preset
// from its own menu, and hangs), the controller's new values and a restored state's latency
// arrive after the call from the plug-in's message thread, a restored state never counts as an
// edit, and a lookahead change reaches the host as a changed state. Each case runs with the
// plug-in's own message thread (no editor shown yet) and with the host's thread as its message
// thread (editor open), as a DAW's GUI thread on Linux.
#include "platform/ProcessEnvironment.h"
#include "tests/support/RawVst3Host.h"
#include "tests/tools/HostProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>

using kestrova::test::Bundle;
using kestrova::test::HandlerCall;
using kestrova::test::RawVst3Host;
using kestrova::test::Vst3Bytes;
using namespace std::chrono_literals;

namespace
{
struct Case
{
    Bundle bundle;
    bool editorOpen;
};

const char* binaryOf (Bundle b)
{
    return b == Bundle::receiverXenra ? KESTROVA_RECEIVER_XENRA_BINARY
         : b == Bundle::sendXenra     ? KESTROVA_SEND_XENRA_BINARY
         : b == Bundle::receiver      ? KESTROVA_RECEIVER_BINARY
                                      : KESTROVA_SEND_BINARY;
}

bool isReceiver (Bundle b)
{
    return b == Bundle::receiverXenra || b == Bundle::receiver;
}

std::string nameOf (const Case& c)
{
    const char* names[] = { "ReceiverXenra", "SendXenra", "Receiver", "Send" };
    return std::string (names[static_cast<int> (c.bundle)]) + (c.editorOpen ? "EditorOpen" : "EditorClosed");
}

[[maybe_unused]] void PrintTo (const Case& c, std::ostream* os)
{
    *os << nameOf (c);
}

std::string testName (const ::testing::TestParamInfo<Case>& info)
{
    return nameOf (info.param);
}

constexpr int kLookahead100MsAt48k = 4800;

// The saved state with a lookahead of 100 ms: the receivers' choice, the sends' "lookaheadMs".
Vst3Bytes withLookahead100Ms (const Vst3Bytes& state, Bundle b)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), static_cast<int> (state.size()));
    if (xml == nullptr)
        return {};

    if (isReceiver (b))
    {
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "lookahead")
                param->setAttribute ("value", 2); // the choice "100 ms"
    }
    else
    {
        xml->setAttribute ("lookaheadMs", 100);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return { block.begin(), block.end() };
}

bool arrived (const std::vector<HandlerCall>& calls, const char* method, int64_t flags)
{
    return std::any_of (calls.begin(), calls.end(),
                        [&] (const auto& c) { return c.method == method && (c.argument & flags) == flags; });
}

std::string describe (const HandlerCall& c)
{
    return c.method + " (" + std::to_string (c.argument) + ")";
}

class ComponentHandler : public ::testing::TestWithParam<Case>
{
protected:
    static void SetUpTestSuite()
    {
        kestrova::platform::setEnvironmentVariable ("KESTROVA_SHM_PREFIX", kestrova::test::freshShmPrefix().toRawUTF8());
    }

    void SetUp() override
    {
        host = std::make_unique<RawVst3Host> (binaryOf (GetParam().bundle));
        ASSERT_TRUE (host->isLoaded()) << host->problem();
        ASSERT_TRUE (host->activate (48000.0, 512));
        if (GetParam().editorOpen)
        {
            ASSERT_TRUE (host->openEditor()) << host->problem();
        }
    }

    void TearDown() override { host.reset(); }

    // No call may arrive while the host is inside one that sets state.
    void expectNoneInsideAStateCall()
    {
        for (const auto& c : host->calls())
            EXPECT_TRUE (c.during != "setState" && c.during != "setComponentState")
                << describe (c) << " arrived inside " << c.during;
    }

    std::unique_ptr<RawVst3Host> host;
};
} // namespace

TEST_P (ComponentHandler, StateCallsReturnBeforeTheHostHearsOfThemAndTheLatencyFollows)
{
    // Loading (the controller got the component's state) set nothing off either.
    expectNoneInsideAStateCall();
    ASSERT_EQ (host->latencySamples(), 0);

    const auto original = host->getState();
    const auto lookahead = withLookahead100Ms (original, GetParam().bundle);
    ASSERT_FALSE (lookahead.empty());

    struct Load
    {
        const char* what;
        const Vst3Bytes& state;
        int latency;
    };

    for (const Load& load : { Load { "a state with 100 ms", lookahead, kLookahead100MsAt48k },
                              Load { "the same state again", lookahead, kLookahead100MsAt48k },
                              Load { "the first state", original, 0 } })
    {
        SCOPED_TRACE (load.what);
        const auto latencyBefore = host->latencySamples();
        host->clearCalls();

        // A DAW that loads a preset hands it to both halves of the plug-in.
        ASSERT_TRUE (host->setState (load.state));
        host->setComponentState (load.state);

        const auto latencyChanges = load.latency != latencyBefore;
        EXPECT_TRUE (host->pumpUntil ([&] {
            const auto calls = host->calls();
            return arrived (calls, "restartComponent", Steinberg::Vst::kParamValuesChanged)
                   && host->latencySamples() == load.latency
                   && (! latencyChanges || arrived (calls, "restartComponent", Steinberg::Vst::kLatencyChanged));
        })) << "latency " << host->latencySamples();

        expectNoneInsideAStateCall();
        for (const auto& c : host->calls())
        {
            EXPECT_NE (c.method, "setDirty") << "a restored state is no edit";
            EXPECT_EQ (c.onHostThread, GetParam().editorOpen) << describe (c) << " came from the plug-in's message thread";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllBundles, ComponentHandler,
                          ::testing::Values (Case { Bundle::receiverXenra, false }, Case { Bundle::receiverXenra, true },
                                             Case { Bundle::receiver, false }, Case { Bundle::receiver, true },
                                             Case { Bundle::sendXenra, false }, Case { Bundle::sendXenra, true },
                                             Case { Bundle::send, false }, Case { Bundle::send, true }),
                          testName);

class ReceiverComponentHandler : public ComponentHandler
{
};

// The lookahead is no automatable parameter, so a host acts on a change of it only when told that
// the state changed; that comes from the message thread, after the host's own call.
TEST_P (ReceiverComponentHandler, ALookaheadChangeReachesTheHostAsAChangedState)
{
    host->clearCalls();
    const auto id = static_cast<Steinberg::Vst::ParamID> (kestrova::test::vst3IdFor ("lookahead").getLargeIntValue());
    ASSERT_TRUE (host->setParamNormalized (id, 2.0 / 5.0)); // 100 ms

    EXPECT_TRUE (host->pumpUntil ([&] { return arrived (host->calls(), "setDirty", 1); }));
    EXPECT_TRUE (host->pumpUntil ([&] { return host->latencySamples() == kLookahead100MsAt48k; }));
    for (const auto& c : host->calls())
    {
        EXPECT_EQ (c.during, "") << describe (c) << " arrived inside " << c.during;
        EXPECT_EQ (c.onHostThread, GetParam().editorOpen) << describe (c) << " came from the plug-in's message thread";
    }
}

INSTANTIATE_TEST_SUITE_P (Receivers, ReceiverComponentHandler,
                          ::testing::Values (Case { Bundle::receiverXenra, false }, Case { Bundle::receiverXenra, true },
                                             Case { Bundle::receiver, false }, Case { Bundle::receiver, true }),
                          testName);
