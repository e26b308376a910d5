#include "common/update/RequestCanceller.h"

namespace kestrova::common
{
bool RequestCanceller::attach (juce::WebInputStream& stream)
{
    const std::scoped_lock lock (mutex);

    if (cancelled)
        return false;

    active = &stream;
    return true;
}

void RequestCanceller::detach()
{
    const std::scoped_lock lock (mutex);
    active = nullptr;
}

void RequestCanceller::cancel()
{
    // Under the lock, so the worker cannot destroy the stream while it is being cancelled.
    const std::scoped_lock lock (mutex);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}

bool RequestCanceller::isCancelled() const
{
    const std::scoped_lock lock (mutex);
    return cancelled;
}
} // namespace kestrova::common
