#include "common/update/UsagePingWorker.h"

#include <chrono>

namespace kestrova::common
{
UsagePingWorker::UsagePingWorker (UpdateContext c, PublishedUpdate& r)
    : context (std::move (c)), result (r)
{
}

UsagePingWorker::~UsagePingWorker()
{
    stop();
}

bool UsagePingWorker::start()
{
    // The watchdog first: a worker is never left without its deadline.
    try
    {
        watchdog = std::thread ([this] { watch(); });
    }
    catch (...)
    {
        return false;
    }

    try
    {
        worker = std::thread ([this] { work(); });
    }
    catch (...)
    {
        stop();
        return false;
    }

    return true;
}

void UsagePingWorker::stop()
{
    {
        const std::scoped_lock lock (mutex);
        stopping = true;
    }

    wake.notify_all();
    canceller.cancel();

    if (worker.joinable())
        worker.join();

    if (watchdog.joinable())
        watchdog.join();
}

bool UsagePingWorker::hasFinished() const
{
    const std::scoped_lock lock (mutex);
    return finished;
}

void UsagePingWorker::work()
{
    try
    {
        runDailyPing (context, result, canceller);
    }
    catch (...)
    {
        // Nothing of the update check may take the host down; the next day tries again.
    }

    {
        const std::scoped_lock lock (mutex);
        finished = true;
    }

    wake.notify_all();
}

void UsagePingWorker::watch()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (context.service.exchangeDeadlineMs);
    std::unique_lock lock (mutex);

    if (! wake.wait_until (lock, deadline, [this] { return finished || stopping; }))
    {
        lock.unlock();
        canceller.cancel();
    }
}
} // namespace kestrova::common
