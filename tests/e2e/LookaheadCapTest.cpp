// A send's slot on the bus keeps 256 of its blocks, so with small audio buffers a long lookahead
// reaches further back than the bus holds: 1000 ms is 375 blocks of 128 samples at 48 kHz. Sends
// and receivers then both delay by 240 blocks (640 ms), whichever order the host prepares them and
// restores a project's states in, so that their latencies agree and the music stays ducked for the
// whole of every phrase. The host here compensates latency by reading each track ahead by its own
// (the play head showing the transport's position), where a send whose latency differed from its
// receiver's would move the duck against the voice.
#include "tests/e2e/DuckingScenario.h"

using namespace kestrova::test;

namespace
{
enum class Order
{
    prepareThenRestore,             // opening a project: prepared first, the states restored after
    prepareRestorePrepareAgain      // and prepared again, as after a change of buffer size
};

struct CapCase
{
    Bundle send, receiver;
    Order order;
    bool twoProcesses;
};

std::string caseName (const CapCase& c)
{
    return pairLabel (c.send, c.receiver) + (c.order == Order::prepareThenRestore ? "_PreparedThenRestored" : "_PreparedAgain")
           + (c.twoProcesses ? "_TwoProcesses" : "_OneProcess");
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const CapCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<CapCase> allCases()
{
    std::vector<CapCase> cases;

    for (auto [send, receiver] : { std::pair { Bundle::sendXenra, Bundle::receiverXenra }, std::pair { Bundle::send, Bundle::receiver } })
        for (auto order : { Order::prepareThenRestore, Order::prepareRestorePrepareAgain })
            for (bool two : { false, true })
                cases.push_back ({ send, receiver, order, two });

    return cases;
}

class LookaheadCap : public ::testing::TestWithParam<CapCase>
{
};
} // namespace

TEST_P (LookaheadCap, SmallBuffersDuckThroughEveryPhraseWithEqualLatencies)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    const auto states = folder.file ("states");
    ASSERT_TRUE (states.createDirectory());

    // Saved with 1000 ms at a buffer that holds it, once the send has followed the receiver.
    auto saving = DuckingScenario::between (c.send, c.receiver, 5);
    saving.blockSize = 1024;
    saving.seconds = 1.0;
    saving.voiceStartBlock = 10;
    saving.voiceEndBlock = 20;
    saving.settleMs = 3000; // the receiver claims its table entry within 1 s, the send follows 250 ms after it
    saving.saveStatesTo = states;
    const auto saved = renderDucking (folder, saving, "save");
    ASSERT_EQ (saved.result.run.exitCode, 0);
    ASSERT_EQ (reportedLatency (saved.result.report, "voice", 0, 0, "latencyAfterSettle"), 48000);

    // Opened at 128 samples in a host whose engine runs while stopped: a long phrase and one
    // shorter than the bus's shortfall at 1000 ms (375 - 256 blocks).
    auto opening = DuckingScenario::between (c.send, c.receiver, 5);
    opening.receiverParameters = { { "lookahead", 0 } };
    opening.restoreStatesFrom = states;
    opening.prepareAgain = c.order == Order::prepareRestorePrepareAgain;
    opening.blockSize = 128;
    opening.seconds = 5.5;
    opening.voiceStartBlock = 400;
    opening.voiceEndBlock = 850;
    opening.laterPhrases = { { 1300, 1394 } };
    opening.latencyCompensation = "readAhead";
    opening.realtime = true;
    opening.stoppedProcessingMs = 300;
    opening.awaitLatencyBeforePass = 0;
    ASSERT_EQ (opening.lookaheadSamples(), 30720);

    const auto r = c.twoProcesses ? renderDuckingInTwoProcesses (folder, opening) : renderDucking (folder, opening);
    ASSERT_EQ (r.result.run.exitCode, 0);
    expectAlignedWithLookahead (r, opening, 0);
    expectDuckedThroughEveryPhrase (r, opening);
}

INSTANTIATE_TEST_SUITE_P (Pairs, LookaheadCap, ::testing::ValuesIn (allCases()),
                          [] (const auto& info) { return caseName (info.param); });
