#include "tools/probes/BusCommands.h"

#include "bus/AssignmentCounter.h"
#include "bus/InstanceTable.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/Clocks.h"
#include "tools/probes/RingPattern.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace kestrova::probe
{
namespace
{
std::unique_ptr<bus::SharedAudioBusConnection> connection;
std::vector<std::unique_ptr<bus::AssignmentCounter>> counters; // kept like live instances
bus::InstanceTableClient client;
int32_t matchedLookaheadMs = -1;

bus::BusSlot* slotArgument (std::istringstream& args)
{
    int k = -1;
    args >> k;
    return connection != nullptr ? connection->slot (k) : nullptr;
}

// attach -> "attached 1" (this process initialised the bus) | "attached 0" | "unattached"
std::string attach (std::istringstream&)
{
    connection = std::make_unique<bus::SharedAudioBusConnection>();
    if (! connection->isAttached())
        return "unattached";
    return connection->initialisedByThisConnection ? "attached 1" : "attached 0";
}

// assign send|receiver -> the new instance's choice index | "none"
std::string assign (std::istringstream& args)
{
    std::string kind;
    args >> kind;
    if (kind == "send")
        counters.push_back (std::make_unique<bus::BusAssignmentManager>());
    else if (kind == "receiver")
        counters.push_back (std::make_unique<bus::ReceiverAssignmentManager>());
    else
        return "error";

    const auto index = counters.back()->assignNewInstance();
    return index.has_value() ? std::to_string (*index) : "none";
}

// ring-write SLOT WRITER COUNT -> "done" after COUNT pattern entries
std::string ringWrite (std::istringstream& args)
{
    auto* slot = slotArgument (args);
    uint32_t writer = 0;
    uint64_t count = 0;
    args >> writer >> count;
    if (slot == nullptr)
        return "error";
    for (uint64_t i = 0; i < count; ++i)
        RingPattern::write (*slot, writer, i);
    return "done";
}

// ring-write-forever SLOT WRITER -> "writing", then writes until the process is killed
std::string ringWriteForever (std::istringstream& args)
{
    auto* slot = slotArgument (args);
    uint32_t writer = 0;
    args >> writer;
    if (slot == nullptr)
        return "error";
    std::printf ("writing\n");
    std::fflush (stdout);
    for (uint64_t i = 0;; ++i)
        RingPattern::write (*slot, writer, i);
}

// ring-read SLOT UNTIL -> "ok ACCEPTED INCONSISTENT", reading until the slot holds UNTIL writes
// (or 20 s passed)
std::string ringRead (std::istringstream& args)
{
    auto* slot = slotArgument (args);
    uint64_t until = 0;
    args >> until;
    if (slot == nullptr)
        return "error";
    RingPattern::ReadResult result;
    const uint32_t started = platform::millisecondCounter();
    while (bus::sharedField (slot->header.writeCount).load() < until && platform::millisecondCounter() - started < 20000)
        RingPattern::readOnce (*slot, result);
    return "ok " + std::to_string (result.accepted) + " " + std::to_string (result.inconsistent);
}

// ring-stall SLOT POSITION -> "stalled": a write left between its odd and even sequence
std::string ringStall (std::istringstream& args)
{
    auto* slot = slotArgument (args);
    int64_t position = 0;
    args >> position;
    if (slot == nullptr)
        return "error";
    const uint64_t w = bus::sharedField (slot->header.writeCount).fetch_add (1);
    auto& entry = slot->entries[w % bus::kRingEntriesPerSlot];
    bus::sharedField (entry.sequence).store (2 * w + 1);
    bus::sharedField (entry.hostPosition).store (position);
    bus::sharedField (entry.peak[0]).store (0.75f);
    return "stalled";
}

// client KIND LOOKAHEAD -> "ok"
std::string configureClient (std::istringstream& args)
{
    int32_t kind = 0, lookahead = 0;
    args >> kind >> lookahead;
    client.configure (connection != nullptr ? connection->instanceTable() : nullptr, kind, lookahead);
    return "ok";
}

// process -> "ok" (one block)
std::string process (std::istringstream&)
{
    client.notifyProcessed();
    return "ok";
}

// maintain -> "entry INDEX" (−1 without one)
std::string maintain (std::istringstream&)
{
    client.maintain();
    return "entry " + std::to_string (client.entryIndex.load());
}

// lookahead MS -> "ok"
std::string setLookahead (std::istringstream& args)
{
    int32_t ms = 0;
    args >> ms;
    client.setLookaheadMs (ms);
    return "ok";
}

// follow CURRENT -> the lookahead to set | "none" (as a send that received no block for 250 ms)
std::string follow (std::istringstream& args)
{
    int32_t current = 0;
    args >> current;
    const auto target = bus::followReceiverLookahead (client, false, current);
    return target.has_value() ? std::to_string (*target) : "none";
}

// matched LOOKAHEAD -> "1" | "0"
std::string matched (std::istringstream& args)
{
    int32_t lookahead = 0;
    args >> lookahead;
    return bus::isLookaheadMatched (client, lookahead, matchedLookaheadMs) ? "1" : "0";
}

struct Command
{
    const char* name;
    std::string (*run) (std::istringstream&);
};

constexpr Command commands[] = {
    { "attach", attach },
    { "assign", assign },
    { "ring-write", ringWrite },
    { "ring-write-forever", ringWriteForever },
    { "ring-read", ringRead },
    { "ring-stall", ringStall },
    { "client", configureClient },
    { "process", process },
    { "maintain", maintain },
    { "lookahead", setLookahead },
    { "follow", follow },
    { "matched", matched },
};
} // namespace

std::string runBusCommand (const std::string& command, std::istringstream& args)
{
    for (const auto& candidate : commands)
        if (command == candidate.name)
            return candidate.run (args);
    return {};
}
} // namespace kestrova::probe
