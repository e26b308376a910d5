#pragma once

namespace kestrova::common
{
// Every bundle has one program. Hosts list it as a factory preset, and a program without a name
// fails plug-in validation, so all four give it this one.
inline constexpr const char* kOnlyProgramName = "Default";
} // namespace kestrova::common
