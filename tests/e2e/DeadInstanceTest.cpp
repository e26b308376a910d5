// A host process killed outright never releases its plug-ins' instance-table entries. In a host
// that keeps processing while its transport is stopped the others' run of blocks never ends, so a
// killed receiver's run would overlap theirs for good and its lookahead would stay everyone's
// latency. Once its owner has shown no sign of life for the table's silence limit it no longer
// counts; a receiver that is alive but idle (no blocks, its timer running) counts on.
// Three host processes on one bus: A plays a voice through a send and music through a receiver
// without lookahead, in short passes, its engine running while stopped; B runs a receiver at
// 1000 ms and is killed; C plays one short pass through a receiver at 500 ms and then idles.
#include "tests/e2e/DuckingScenario.h"

#if ! JUCE_WINDOWS // a SIGKILL, and a minute and a half that Wine would stretch much further

#include "bus/InstanceTable.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/Clocks.h"
#include "platform/NamedSharedMemory.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

using namespace kestrova;
using namespace kestrova::test;

namespace
{
constexpr int stoppedMs = 5000; // A's stopped stretch before its first pass and after each
constexpr int passes = 15;
// Beyond the silence limit: for the receiver's follow (every second) and the send's (every
// 250 ms) to come round, with room for a busy machine.
constexpr int64_t followMarginMs = 5000;
constexpr int killedChoice = 5, idleChoice = 4; // 1000 and 500 ms
constexpr int killedLatency = 48000, idleLatency = 24000;

struct TableEntry
{
    int64_t owner = 0;
    int32_t kind = 0, lookaheadMs = 0;
    int64_t runStartMs = 0, lastProcessMs = 0, lastHeartbeatMs = 0;
};

// The instance table of a group of hosts' bus, read from the test's process.
class BusTable
{
public:
    explicit BusTable (const juce::String& shmPrefix) : named (platform::setSharedMemoryNamePrefix (shmPrefix.toStdString())) {}

    bool isAttached() const { return named && connection.isAttached(); }

    // The first owned entry that matches.
    template <typename Matches>
    std::optional<TableEntry> find (Matches matches) const
    {
        for (int i = 0; i < bus::kInstanceTableEntries; ++i)
        {
            auto& e = connection.instanceTable()[i];
            const TableEntry seen { bus::sharedField (e.ownerToken).load(), bus::sharedField (e.kind).load(),
                                    bus::sharedField (e.lookaheadMs).load(), bus::sharedField (e.runStartMs).load(),
                                    bus::sharedField (e.lastProcessMs).load(), bus::sharedField (e.lastHeartbeatMs).load() };
            if (seen.owner != 0 && matches (seen))
                return seen;
        }
        return std::nullopt;
    }

private:
    bool named;
    bus::SharedAudioBusConnection connection;
};

auto receiverAtMs (int32_t ms)
{
    return [ms] (const TableEntry& e) { return e.kind == bus::kReceiverInstance && e.lookaheadMs == ms; };
}

bool isSend (const TableEntry& e)
{
    return e.kind == bus::kSendInstance;
}

// Polls until the condition holds, for at most two minutes: a busy machine starts hosts slowly.
bool eventually (const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

// Starts a render of the scenario's given tracks in a folder of its own, its report beside it.
size_t startRender (HostGroup& hosts, const ScratchFolder& folder, const juce::String& name, const juce::var& scenario,
                    const juce::String& tracks)
{
    const auto dir = folder.file (name);
    dir.createDirectory();
    const auto file = dir.getChildFile ("scenario.json");
    file.replaceWithText (juce::JSON::toString (scenario));
    return hosts.start ({ "render", file.getFullPathName(), "--only", tracks, "--report",
                          dir.getChildFile ("report.json").getFullPathName() });
}

// A short scenario, its receiver at this lookahead choice.
DuckingScenario brief (int lookaheadChoice)
{
    auto s = DuckingScenario::between (Bundle::sendXenra, Bundle::receiverXenra, lookaheadChoice);
    s.seconds = 1.0;
    s.voiceStartBlock = 20;
    s.voiceEndBlock = 60;
    s.realtime = true;
    return s;
}

juce::var engineRunningWhileStopped()
{
    auto s = brief (0);
    s.passes = passes;
    s.stoppedProcessingMs = stoppedMs;
    s.prepareAgain = false; // a prepare could part the blocks for 250 ms, which ends a run
    auto json = s.toJson();
    // Play starts once both plug-ins have taken the killed receiver's lookahead.
    json.getDynamicObject()->setProperty ("awaitLatency", obj ({ { "beforePass", 0 }, { "samples", killedLatency } }));
    return json;
}
} // namespace

TEST (DeadInstance, KilledReceiversLookaheadLapsesAfterTheSilenceLimitWhileAnIdleOnesHolds)
{
    ScratchFolder folder;
    HostGroup hosts;
    const int64_t launched = platform::wallClockMs();
    const auto a = startRender (hosts, folder, "a", engineRunningWhileStopped(), "voice,music");
    auto killedScenario = brief (killedChoice);
    killedScenario.stoppedProcessingMs = 600000; // processing, stopped, until killed
    const auto b = startRender (hosts, folder, "b", killedScenario.toJson(), "music");
    BusTable table (hosts.shmPrefix());
    ASSERT_TRUE (table.isAttached());

    // A's send and receiver have begun their run: C's blocks from now on fall within it.
    std::optional<TableEntry> aSend, aReceiver;
    ASSERT_TRUE (eventually ([&]
    {
        aSend = table.find (isSend);
        aReceiver = table.find (receiverAtMs (0));
        return aSend.has_value() && aReceiver.has_value();
    })) << "A's plug-ins never took table entries";

    auto idleScenario = brief (idleChoice);
    idleScenario.settleMs = 600000; // alive, no blocks, until killed
    const auto c = startRender (hosts, folder, "c", idleScenario.toJson(), "music");

    // B has processed for a few seconds and A's send has followed it; C has played and is idle.
    ASSERT_TRUE (eventually ([&]
    {
        const auto killed = table.find (receiverAtMs (1000)), idle = table.find (receiverAtMs (500));
        const auto send = table.find (isSend);
        return killed.has_value() && killed->lastProcessMs - killed->runStartMs >= 3000 && send.has_value()
               && send->lookaheadMs == 1000 && idle.has_value() && platform::wallClockMs() - idle->lastProcessMs >= 1000;
    })) << "B never played for long, A's send never followed it, or C never played";

    hosts.kill (b);
    const auto dead = table.find (receiverAtMs (1000));
    ASSERT_TRUE (dead.has_value()) << "a killed process's entry stays owned";
    const int64_t deadline = std::max (dead->lastProcessMs, dead->lastHeartbeatMs) + bus::kTakeoverSilenceMs + followMarginMs;

    // A machine that holds A's blocks up for 250 ms starts a new run, which C's no longer overlaps.
    std::atomic<bool> watching { true }, newRun { false };
    std::thread watcher ([&]
    {
        while (watching.load())
        {
            for (const auto& started : { *aSend, *aReceiver })
            {
                // A released entry reads 0 (its owner's token goes last).
                const auto now = table.find ([&] (const TableEntry& e) { return e.owner == started.owner; });
                if (now.has_value() && now->runStartMs != 0 && now->runStartMs != started.runStartMs)
                    newRun.store (true);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });
    const auto run = hosts.finish (a);
    watching.store (false);
    watcher.join();
    hosts.kill (c);
    // The system keeps the names that only killed processes held until another holder closes
    // them: a receiver loaded and unloaded on this bus takes them along.
    hosts.finish (hosts.start ({ "info", bundlePath (Bundle::receiverXenra).getFullPathName() }));
    ASSERT_EQ (run.exitCode, 0);
    const auto report = juce::JSON::parse (folder.file ("a").getChildFile ("report.json").loadFileAsString());

    for (const char* track : { "voice", "music" })
        EXPECT_EQ (reportedLatency (report, track, 0, 0, "latencyPrepared"), killedLatency) << track;

    // Every latency A recorded once B's entry had lapsed: A's stopped stretches (one before its
    // first pass and one after each) last stoppedMs at least, so a record that follows n of them
    // comes n * stoppedMs after the launch at the earliest.
    struct Record { const char* when; int stretchesBefore; };
    int decided = 0;
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& record : { Record { "latencyPrepared", pass + 1 }, Record { "latencyAfterRender", pass + 1 },
                                    Record { "latencyAfterSettle", pass + 2 } })
        {
            if (launched + int64_t { record.stretchesBefore } * stoppedMs < deadline)
                continue;
            ++decided;
            for (const char* track : { "voice", "music" })
            {
                const auto latency = reportedLatency (report, track, 0, pass, record.when);
                EXPECT_NE (latency, killedLatency) << track << " pass " << pass << " " << record.when;
                if (! newRun.load())
                {
                    EXPECT_EQ (latency, idleLatency) << track << " pass " << pass << " " << record.when;
                }
            }
        }

    std::cout << "note: " << decided << " of A's records came after B's entry lapsed, "
              << (platform::wallClockMs() - launched) / 1000 << " s after A started\n";
    if (decided == 0)
        GTEST_SKIP() << "B was killed too late for any of A's passes to come after its entry lapsed";
    if (newRun.load())
        GTEST_SKIP() << "A's blocks stopped for 250 ms or more, which parts its run from C's: whether an idle receiver counts is undecided";
}

#endif
