#pragma once

// Shared by the two ModuleThread implementations; not for other code.

#include <atomic>
#include <functional>

namespace kestrova::platform::detail
{
// What a module thread runs, held by the thread and by its handle: either may go first.
struct ModuleThreadBody
{
    std::function<void()> function;
    std::atomic<bool> returned { false };

    void run()
    {
        function();
        returned.store (true, std::memory_order_release);
    }

    bool hasReturned() const noexcept { return returned.load (std::memory_order_acquire); }
};
} // namespace kestrova::platform::detail
