/*
 * Publishes once: the exchange on claimed lets only the first caller write the link.
 */
#include "common/update/PublishedUpdate.h"

namespace kestrova::common
{
void PublishedUpdate::publish (const juce::String& pageUrl)
{
    if (claimed.exchange (true, std::memory_order_relaxed))
        return;

    link = pageUrl;
    available.store (true, std::memory_order_release);
}
} // namespace kestrova::common
