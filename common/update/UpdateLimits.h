#pragma once

namespace kestrova::common::update_limits
{
// Longest texts kept from the service's reply or the state file; longer ones read as empty.
inline constexpr int maxDateLength = 32;
inline constexpr int maxVersionLength = 64;
inline constexpr int maxUrlLength = 2048;
} // namespace kestrova::common::update_limits
