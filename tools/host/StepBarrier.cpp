/*
 * Implements the turn barrier on two 64-bit words in the shared view: word 0 counts the turns
 * taken and word 1 is a give-up flag. waitForTurn polls both with acquire loads, and passTurn
 * advances word 0 with an acquire-release add. The destructor raises the flag unless finish() was
 * called.
 */
#include "tools/host/StepBarrier.h"

#include <atomic>
#include <thread>

namespace kestrova::host
{
static_assert (std::atomic_ref<std::int64_t>::is_always_lock_free);
static constexpr size_t fileSize = 2 * sizeof (std::int64_t);

StepBarrier::StepBarrier (const juce::File& file, int rankIn, int ranksIn)
    : view (file, fileSize), counter (static_cast<std::int64_t*> (view.data())), rank (rankIn), ranks (ranksIn)
{
}

StepBarrier::~StepBarrier()
{
    if (counter != nullptr && ! finished)
        std::atomic_ref<std::int64_t> (counter[1]).store (1, std::memory_order_release);
}

bool StepBarrier::waitForTurn (std::int64_t block, int place, int timeoutMs)
{
    // With 2 ranks, place 1 in block 3 is turn 7.
    const auto turn = block * ranks + place;
    std::atomic_ref<std::int64_t> c (counter[0]), gaveUp (counter[1]);
    auto last = c.load (std::memory_order_acquire);
    auto lastChange = juce::Time::getMillisecondCounter();

    for (int spins = 0;; ++spins)
    {
        const auto now = c.load (std::memory_order_acquire);

        if (gaveUp.load (std::memory_order_acquire) != 0)
            return false;

        if (now == turn)
            return true;

        if (now > turn)
            return false; // somebody else took this turn: the file was not fresh

        // The timeout counts from the counter's last change, not from the start of the wait, so a
        // slow peer that still makes progress is waited for.
        if (now != last)
        {
            last = now;
            lastChange = juce::Time::getMillisecondCounter();
        }
        else if (juce::Time::getMillisecondCounter() - lastChange > (juce::uint32) timeoutMs)
        {
            return false;
        }

        // The first 1000 polls yield, and later polls sleep 100 µs each to stop long waits from
        // spinning a core.
        if (spins < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

void StepBarrier::passTurn()
{
    std::atomic_ref<std::int64_t> (counter[0]).fetch_add (1, std::memory_order_acq_rel);
}
} // namespace kestrova::host
