#include "tools/probes/BusCommands.h"

namespace kestrova::probe
{
std::string runBusCommand (const std::string&, std::istringstream&)
{
    return {};
}
} // namespace kestrova::probe
