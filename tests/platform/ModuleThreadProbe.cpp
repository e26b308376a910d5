// A loadable module that runs a module thread, so that a test can let go of the module while the
// thread still runs the module's code.
#include "platform/ModuleThread.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec (dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

using kestrova::platform::ModuleThread;

// The thread waits until gate is set, then sets done: module code that may run after the test let
// go of the module. Null when no thread started.
PROBE_EXPORT ModuleThread* probeStartThread (std::atomic<int>* gate, std::atomic<int>* done)
{
    return ModuleThread::start ([gate, done]
    {
        while (gate->load() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        done->store (1);
    }).release();
}

PROBE_EXPORT void probeReleaseThread (ModuleThread* thread)
{
    thread->release();
    delete thread;
}
