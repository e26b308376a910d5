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

    /** Lets go of the thread (see release) unless that was done. */
    virtual ~ModuleThread() = default;

    /** The body has returned; the thread may still be on its way out. */
    virtual bool hasReturned() const = 0;

    /** Waits until the thread has ended, whatever its body still waits for. */
    virtual void join() = 0;

    /** Lets go of the thread and returns at once, for when the module may be unloaded next. A
        thread whose body has returned is joined (it only has to leave). Otherwise it runs on by
        itself, and the module stays loaded as long as the thread may run its code: on Windows
        until the thread has ended; elsewhere until the process ends, since the C library runs an
        unloaded but held module's exit clean-ups on the exiting thread, and a thread dropping
        the last hold meanwhile would unmap the module under them. Should the module not be
        held, the thread is joined after all. */
    virtual void release() = 0;
};
} // namespace kestrova::platform
