#pragma once

#include "common/update/DailyPing.h"
#include "platform/ModuleThread.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrova::common
{
// Runs runDailyPing once on a worker thread, watched by a thread of the module that cancels the
// report when the service's exchange deadline passes or stop() asks, and waits for the worker to
// end. Neither stop() nor letGo() waits for the network: a stalled network cannot hold up the
// thread that lets go of the report (the framework's shutdown inside a plug-in's destruction),
// and the module is kept loaded for a report still running then.
class UsagePingWorker
{
public:
    // Null when the threads could not be started; then nothing runs. The result is shared with
    // the threads, which may outlive the caller's hold on it.
    static std::shared_ptr<UsagePingWorker> start (UpdateContext context, std::shared_ptr<PublishedUpdate> result);

    // Asks the report to end and returns at once; safe to call more than once, from any thread.
    void stop();

    // For when the module may be unloaded next: joins the threads if the report has ended (they
    // are then on their way out), or else lets them run on and keeps the module loaded for them
    // (see platform::ModuleThread::release).
    void letGo();

    // The report ended (or never began); the threads may still be on their way out.
    bool hasFinished() const;

    // Waits until neither thread runs any more of the report (after stop(), as soon as the network
    // lets the worker go), then joins the watching thread if not let go of yet. Only where nothing else is left to do:
    // process exit, or a module unloaded under a running framework (see launchUsagePing).
    void waitUntilDone();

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
    std::unique_ptr<platform::ModuleThread> watcher; // null once joined or let go

    JUCE_DECLARE_NON_COPYABLE (UsagePingWorker)
};
} // namespace kestrova::common
