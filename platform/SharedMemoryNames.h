#pragma once

// Shared by both implementations of NamedSharedMemory: the test prefix and the checked object name
// without the system's own decoration.

#include <cstddef>
#include <string_view>

namespace kestrova::platform::detail
{

/** Writes prefix + name (a leading "Local\" dropped) into out, zero-terminated; false when the name
    is empty, holds '/', '\' or a zero byte, or does not fit. */
bool prefixedObjectName (std::string_view name, char* out, std::size_t outSize) noexcept;

} // namespace kestrova::platform::detail
