#pragma once

#include "common/update/DailyPing.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrova::common
{
// Runs runDailyPing once on its own joinable thread. A watchdog thread cancels the report when
// the service's exchange deadline passes; stop() cancels it at once and joins both threads, so
// nothing of the worker outlives its owner.
class UsagePingWorker
{
public:
    UsagePingWorker (UpdateContext context, PublishedUpdate& result);
    ~UsagePingWorker();

    // False when a thread could not be started; then nothing runs.
    bool start();

    // Cancels the request in flight and waits for both threads; safe to call more than once.
    void stop();

    bool hasFinished() const;

private:
    void work();
    void watch();

    const UpdateContext context;
    PublishedUpdate& result;
    RequestCanceller canceller;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    bool stopping = false;

    std::thread watchdog;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (UsagePingWorker)
};
} // namespace kestrova::common
