#pragma once

#include <functional>
#include <memory>

namespace kestrova::platform
{
/** A thread that runs code of the module it is linked into (a plug-in bundle) and that may have
    to outlive the module's plug-ins: when the host lets go of the module while the thread still
    runs, the thread is let go of too and the module is kept loaded for it. */
class ModuleThread
{
public:
    /** Runs body on a new thread; null when none could be started (body then does not run). */
    static std::unique_ptr<ModuleThread> start (std::function<void()> body);

    /** Lets go of the thread if neither join nor detach did. */
    virtual ~ModuleThread() = default;

    /** Waits until the thread has ended, its code included. Only for a body that has returned or
        is about to: this waits for whatever the body still waits for. */
    virtual void join() = 0;

    /** Lets the thread run on by itself and returns at once. The module stays loaded as long as
        the thread may run its code: on Windows until the thread has ended; elsewhere until the
        process ends, since the C library runs a held module's exit clean-ups on the exiting
        thread and a thread letting go of it there would unmap it under them. False when the
        module cannot be held: the thread is then still this object's, and join is left. */
    virtual bool detach() = 0;
};
} // namespace kestrova::platform
