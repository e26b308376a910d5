/*
 * Runs a command on a worker thread while the calling thread runs JUCE's message loop, and lets
 * that worker run functions on the message thread and wait for them. The worker stops the loop
 * once the command returns, and the command's result becomes the exit code.
 */
#include "tools/host/MessageThread.h"

#include <atomic>
#include <thread>

namespace kestrova::host
{
void callOnMessageThread (std::function<void()> fn)
{
    auto* mm = juce::MessageManager::getInstance();

    if (mm->isThisTheMessageThread())
    {
        fn();
        return;
    }

    // The function is handed over by address, which holds only because this call waits until the
    // message thread has run it.
    mm->callFunctionOnMessageThread ([] (void* data) -> void*
                                     {
                                         (*static_cast<std::function<void()>*> (data))();
                                         return nullptr;
                                     },
                                     &fn);
}

int runWithMessageLoop (std::function<int()> command)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto* mm = juce::MessageManager::getInstance();
    std::atomic<int> exitCode { 1 };

    std::thread worker ([&]
                        {
                            exitCode = command();
                            mm->stopDispatchLoop();
                        });

    mm->runDispatchLoop();
    worker.join();
    return exitCode;
}
} // namespace kestrova::host
