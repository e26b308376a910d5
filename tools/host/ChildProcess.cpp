/*
 * Polls a started program until it ends or the deadline passes, draining its stdout meanwhile. On
 * timeout it kills the program and returns finished false with the output so far; otherwise it
 * reads the rest and records the exit code.
 */
#include "tools/host/ChildProcess.h"

#include <chrono>
#include <thread>

namespace kestrova::host
{
ChildRun finishChild (ChildProcess& process, int timeoutMs)
{
    ChildRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (! process.isRunning())
        {
            run.finished = true;
            break;
        }

        // Sleeps only when nothing was read, so a chatty program is drained without delay.
        if (! process.readAvailable (run.output))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (! run.finished)
    {
        process.kill();
        return run;
    }

    process.readRest (run.output);
    run.exitCode = process.exitCode();
    return run;
}
} // namespace kestrova::host
