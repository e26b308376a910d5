#pragma once

#include "common/update/DailyPing.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrova::common
{
// Runs runDailyPing once on a worker thread, watched by a detached thread that cancels the report
// when the service's exchange deadline passes or stop() asks, waits for the worker to end and
// keeps the module loaded until both are gone. stop() never waits for them: a stalled network
// cannot hold up the thread that stops the report (a plug-in's destructor, the framework's
// shutdown, the module's unloading), and the module cannot be unloaded under them.
class UsagePingWorker
{
public:
    // Null when the threads could not be started; then nothing runs. The result is shared with
    // the threads, which may outlive the caller's hold on it.
    static std::shared_ptr<UsagePingWorker> start (UpdateContext context, std::shared_ptr<PublishedUpdate> result);

    // Asks the report to end and returns at once; safe to call more than once, from any thread.
    void stop();

    // The report ended (or never began); the threads may still be on their way out.
    bool hasFinished() const;

    // Waits until neither thread runs any more of the report: after stop(), as soon as the network
    // lets the worker go. Only for process exit (see launchUsagePing).
    void waitUntilDone() const;

private:
    UsagePingWorker (UpdateContext context, std::shared_ptr<PublishedUpdate> result);

    void watch();
    void work();
    bool isStopping() const;
    void finish();

    const UpdateContext context;
    const std::shared_ptr<PublishedUpdate> result;
    RequestCanceller canceller; // only the watching thread cancels: that may block on the network

    mutable std::mutex mutex;
    mutable std::condition_variable wake;
    bool finished = false;
    bool stopping = false;
    bool watching = true;

    JUCE_DECLARE_NON_COPYABLE (UsagePingWorker)
};
} // namespace kestrova::common
