#pragma once

#include <sstream>
#include <string>

namespace kestrova::probe
{
/** Runs a bus command; an empty answer means the command is not a bus command. */
std::string runBusCommand (const std::string& command, std::istringstream& args);
} // namespace kestrova::probe
