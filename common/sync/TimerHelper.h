#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

namespace kestrova::common
{
// A message-thread timer whose callback can be cleared safely by its owner's destructor; the
// callback runs without the lock held.
class TimerHelper : public juce::Timer
{
public:
    explicit TimerHelper (std::function<void()> cb) : callback (std::move (cb)) {}
    ~TimerHelper() override { clearCallbackAndStop(); }

    void clearCallbackAndStop()
    {
        {
            const std::lock_guard lock (mutex);
            callback = nullptr;
        }
        stopTimer();
    }

    void timerCallback() override
    {
        std::function<void()> copy;
        {
            const std::lock_guard lock (mutex);
            copy = callback;
        }
        if (copy)
            copy();
    }

private:
    std::mutex mutex;
    std::function<void()> callback;
};
} // namespace kestrova::common
