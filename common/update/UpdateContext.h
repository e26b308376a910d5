#pragma once

#include "common/update/LocalDateTime.h"
#include "common/update/UpdateSettings.h"
#include "platform/host/HostInformation.h"

#include <functional>

namespace kestrova::common
{
// Everything the update check takes from outside: what it reports, where to, and the host's
// folders, names and clock. Tests replace any of them.
struct UpdateContext
{
    UpdateProduct product;
    UpdateServiceSettings service;
    platform::HostInformation host;
    std::function<LocalDateTime()> localNow = currentLocalDateTime;
};

// The build's settings and the real host.
UpdateContext defaultUpdateContext (const UpdateProduct& product);
} // namespace kestrova::common
