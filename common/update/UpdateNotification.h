#pragma once

#include "common/update/UsagePingWorker.h"

#include <memory>

namespace kestrova::common
{
// Starts the day's usage report at most once per launcher, unless the host executable's path
// contains "Media Encoder" (such a host never reports and never learns of updates).
class UsagePingLauncher
{
public:
    ~UsagePingLauncher();

    // Returns at once; true when a worker was started.
    bool launch (UpdateContext context);

    // Asks a running report to end and lets go of it (see UsagePingWorker::letGo), returning at
    // once; no worker starts afterwards. Safe to call repeatedly.
    void stop();

    // The same, then waits until the report's threads are done with it (for process exit).
    void stopAndWait();

    const PublishedUpdate& result() const { return *published; }

    bool hasFinished() const;

private:
    std::shared_ptr<UsagePingWorker> stopLaunching();

    std::atomic<bool> launched { false };
    const std::shared_ptr<PublishedUpdate> published = std::make_shared<PublishedUpdate>();

    mutable std::mutex mutex;
    std::shared_ptr<UsagePingWorker> worker;
    bool stopped = false;
};

// What the receivers and their editors use: one launcher per loaded module.

// Called from each receiver processor's constructor; returns at once. The first call in the
// module starts the worker; a report still running when the framework shuts down is cancelled
// there without waiting for it, and the module is kept loaded for its threads. Only at process
// exit is a running report waited for.
void launchUsagePing (const UpdateProduct& product);

// The same with the whole context given (the product form passes the build's settings and the
// real host); for tests and tools that bring their own service.
void launchUsagePing (UpdateContext context);

// Message thread, e.g. on every vertical blank: whether a newer version is known, and the page
// to open for it (empty while none is known).
bool updateAvailable();
juce::String updateUrl();
} // namespace kestrova::common
