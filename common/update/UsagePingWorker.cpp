#include "common/update/UsagePingWorker.h"

#include "platform/ModuleThread.h"

#include <chrono>
#include <thread>

namespace kestrova::common
{
UsagePingWorker::UsagePingWorker (UpdateContext c, std::shared_ptr<PublishedUpdate> r)
    : context (std::move (c)), result (std::move (r))
{
}

std::shared_ptr<UsagePingWorker> UsagePingWorker::start (UpdateContext context, std::shared_ptr<PublishedUpdate> result)
{
    std::shared_ptr<UsagePingWorker> worker (new UsagePingWorker (std::move (context), std::move (result)));

    // The watching thread starts the worker, so that a worker is never left without its deadline.
    auto watcher = platform::ModuleThread::start ([worker] { worker->watch(); });

    if (watcher == nullptr)
        return nullptr;

    const std::scoped_lock lock (worker->mutex);
    worker->watcher = std::move (watcher);
    return worker;
}

void UsagePingWorker::stop()
{
    {
        const std::scoped_lock lock (mutex);
        stopping = true;
    }

    wake.notify_all();
}

bool UsagePingWorker::hasFinished() const
{
    const std::scoped_lock lock (mutex);
    return finished;
}

void UsagePingWorker::letGo()
{
    std::unique_ptr<platform::ModuleThread> thread;

    {
        const std::scoped_lock lock (mutex);
        thread = std::move (watcher);
    }

    if (thread != nullptr)
        thread->release();
}

void UsagePingWorker::waitUntilDone()
{
    std::unique_ptr<platform::ModuleThread> thread;

    {
        std::unique_lock lock (mutex);
        wake.wait (lock, [this] { return ! watching; });
        thread = std::move (watcher);
    }

    // On its way out: this waits for no network.
    if (thread != nullptr)
        thread->join();
}

void UsagePingWorker::watch()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (context.service.exchangeDeadlineMs);
    std::thread worker;

    try
    {
        worker = std::thread ([this] { work(); });
    }
    catch (...)
    {
        finish();
    }

    if (worker.joinable())
    {
        std::unique_lock lock (mutex);
        wake.wait_until (lock, deadline, [this] { return finished || stopping; });
        const auto cancel = ! finished;
        lock.unlock();

        if (cancel)
            canceller.cancel();

        // However long the network keeps the worker: the module is kept loaded for this thread.
        worker.join();
    }

    {
        const std::scoped_lock lock (mutex);
        watching = false;
    }

    wake.notify_all();
}

void UsagePingWorker::work()
{
    try
    {
        if (! isStopping())
            runDailyPing (context, *result, canceller);
    }
    catch (...)
    {
        // Nothing of the update check may take the host down; the next day tries again.
    }

    finish();
}

bool UsagePingWorker::isStopping() const
{
    const std::scoped_lock lock (mutex);
    return stopping;
}

void UsagePingWorker::finish()
{
    {
        const std::scoped_lock lock (mutex);
        finished = true;
    }

    wake.notify_all();
}
} // namespace kestrova::common
