// A loadable module that starts a module thread, so that a test can let go of the module while
// the thread still runs the module's code.
#include "platform/ModuleThread.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#define PROBE_EXPORT extern "C" __declspec (dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

// The thread waits until gate is set, then sets done: module code that runs after the test let go.
PROBE_EXPORT bool probeStartThread (std::atomic<int>* gate, std::atomic<int>* done)
{
    return kestrova::platform::startModuleThread ([gate, done]
    {
        while (gate->load() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        done->store (1);
    });
}
