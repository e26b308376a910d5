// Two receivers with different lookaheads hear one send. Every plug-in reports the largest
// lookahead as its latency (the one the send follows), and each receiver still ducks its own
// lookahead ahead of the voice: in a host that lines the tracks up at the mix and in one that reads
// each track ahead by its latency, where a receiver reading the window of its own latency would
// duck as early as the other and release before the voice ends.
#include "tests/e2e/DuckingScenario.h"

#include <sstream>

using namespace kestrova::test;

namespace
{
struct SharedCase
{
    Bundle send, receiver;
    const char* compensation;
    bool twoProcesses;
    int lookaheadA, lookaheadB; // choices: 5 = 1000 ms, 4 = 500 ms, 2 = 100 ms, 0 = OFF
    int sendsOnOneBus = 1;      // more: silent sends beside the voice's on its bus number
};

std::string caseName (const SharedCase& c)
{
    static constexpr const char* names[] = { "Off", "50", "100", "200", "500", "1000" };
    std::ostringstream name;
    name << pairLabel (c.send, c.receiver) << "_" << c.compensation << (c.twoProcesses ? "_TwoProcesses" : "_OneProcess")
         << "_A" << names[c.lookaheadA] << "_B" << names[c.lookaheadB];
    if (c.sendsOnOneBus > 1)
        name << "_" << c.sendsOnOneBus << "SendsOnOneBus";
    return name.str();
}

// As the test name: raw bytes would change the name from build to build.
void PrintTo (const SharedCase& c, std::ostream* os)
{
    *os << caseName (c);
}

std::vector<SharedCase> allCases()
{
    std::vector<SharedCase> cases;

    for (auto [send, receiver] : { std::pair { Bundle::sendXenra, Bundle::receiverXenra }, std::pair { Bundle::send, Bundle::receiver } })
        for (const char* compensation : { "readAhead", "mix" })
            for (bool two : { false, true })
                for (auto [a, b] : { std::pair { 5, 2 }, std::pair { 4, 0 } })
                    cases.push_back ({ send, receiver, compensation, two, a, b });

    // With four sends on one bus number, receiver A's window reaches back 400 entries, further
    // than the bus keeps: the receivers' own copy and the shared latency have to hold together.
    for (auto [send, receiver] : { std::pair { Bundle::sendXenra, Bundle::receiverXenra }, std::pair { Bundle::send, Bundle::receiver } })
        cases.push_back ({ send, receiver, "readAhead", false, 5, 2, 4 });

    return cases;
}

class SharedLatency : public ::testing::TestWithParam<SharedCase>
{
};
} // namespace

TEST_P (SharedLatency, EveryReceiverDucksItsOwnLookaheadAheadBehindOneLatency)
{
    const auto& c = GetParam();
    auto s = DuckingScenario::between (c.send, c.receiver, c.lookaheadA);
    s.secondLookaheadChoice = c.lookaheadB;
    if (c.sendsOnOneBus > 1)
        s.sendBuses.assign (static_cast<size_t> (c.sendsOnOneBus), 0);
    s.latencyCompensation = c.compensation;
    s.blockSize = 480; // 100, 500 and 1000 ms are whole blocks, as reading ahead in the model needs
    s.seconds = 5.0;
    s.voiceStartBlock = 250; // 2.5 s: both the delay and the longest lead fit before it
    s.voiceEndBlock = 350;
    // The engine runs while stopped: the receivers claim their table entries within a second, the
    // send and the other receiver follow within the next, and play starts once all have.
    s.realtime = true;
    s.stoppedProcessingMs = 300;
    s.awaitLatencyBeforePass = 0;
    ASSERT_EQ (s.latencySamples(), s.lookaheadSamplesOf (0));
    ASSERT_LT (s.lookaheadSamplesOf (1), s.latencySamples());

    ScratchFolder folder;
    const auto r = c.twoProcesses ? renderDuckingInTwoProcesses (folder, s) : renderDucking (folder, s);
    ASSERT_EQ (r.result.run.exitCode, 0);
    ASSERT_EQ (r.musicBOut.getNumSamples(), s.numSamples());

    expectAlignedWithLookahead (r, s, 0);
    expectDuckLeadsEveryPhrase (r, s);
    expectDuckedThroughEveryPhrase (r, s);
}

INSTANTIATE_TEST_SUITE_P (Pairs, SharedLatency, ::testing::ValuesIn (allCases()),
                          [] (const auto& info) { return caseName (info.param); });
