#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kestrova::common
{
// The update check's result, written once by the worker and read by the editors on the message
// thread. The link is written before the flag is released, and readers get the link only after
// acquiring the flag, so a reader that sees an update always finds its link complete.
class PublishedUpdate
{
public:
    // The first call wins; later calls change nothing (the link is never rewritten under a reader).
    void publish (const juce::String& pageUrl);

    bool isAvailable() const { return available.load (std::memory_order_acquire); }

    // The page to open; empty while no update is known.
    juce::String url() const { return isAvailable() ? link : juce::String(); }

private:
    std::atomic<bool> claimed { false };
    juce::String link;
    std::atomic<bool> available { false };
};
} // namespace kestrova::common
