#pragma once

#include <functional>

namespace kestrova::platform
{
/** Runs body on a detached thread that holds a reference on the module this code is linked into
    until the thread has left the module's code for good. A host may unload the module while body
    still runs: the module then stays mapped, its static objects intact, and goes when the thread
    ends. False when the thread or the reference could not be had; body is then not run. */
bool startModuleThread (std::function<void()> body);
} // namespace kestrova::platform
