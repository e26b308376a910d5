#include "tools/probes/BusCommands.h"

#include "bus/AssignmentCounter.h"
#include "bus/SharedAudioBusConnection.h"

#include <memory>
#include <vector>

namespace kestrova::probe
{
namespace
{
std::unique_ptr<bus::SharedAudioBusConnection> connection;
std::vector<std::unique_ptr<bus::AssignmentCounter>> counters; // kept like live instances

std::string attach()
{
    connection = std::make_unique<bus::SharedAudioBusConnection>();
    if (! connection->isAttached())
        return "unattached";
    return connection->initialisedByThisConnection ? "attached 1" : "attached 0";
}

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
} // namespace

std::string runBusCommand (const std::string& command, std::istringstream& args)
{
    if (command == "attach")
        return attach();
    if (command == "assign")
        return assign (args);
    return {};
}
} // namespace kestrova::probe
