#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace kestrova::common
{
// Lets another thread abort the request that a worker has in flight, and every later one.
class RequestCanceller
{
public:
    // The worker announces its stream before connecting; false when cancelled already (then the
    // stream must not be used). Every successful attach is followed by detach before the stream dies.
    bool attach (juce::WebInputStream& stream);
    void detach();

    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex mutex;
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;
};

// attach/detach for one scope.
class AttachedRequest
{
public:
    AttachedRequest (RequestCanceller& c, juce::WebInputStream& stream) : canceller (c), attached (c.attach (stream)) {}
    ~AttachedRequest()
    {
        if (attached)
            canceller.detach();
    }

    bool isAttached() const { return attached; }

private:
    RequestCanceller& canceller;
    const bool attached;

    JUCE_DECLARE_NON_COPYABLE (AttachedRequest)
};
} // namespace kestrova::common
