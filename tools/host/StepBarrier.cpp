#include "tools/host/StepBarrier.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace kestrova::host
{
static_assert (std::atomic_ref<std::int64_t>::is_always_lock_free);

StepBarrier::StepBarrier (const juce::File& file, int rankIn, int ranksIn) : rank (rankIn), ranks (ranksIn)
{
    file.getParentDirectory().createDirectory();
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0600);

    if (fd < 0)
        return;

    // Growing a new file to 8 bytes zero-fills it; a file that already has them keeps them.
    struct stat st {};

    if (::fstat (fd, &st) != 0 || (st.st_size < (off_t) sizeof (std::int64_t) && ::ftruncate (fd, sizeof (std::int64_t)) != 0))
        return;

    mapping = ::mmap (nullptr, sizeof (std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);

    if (mapping == MAP_FAILED)
    {
        mapping = nullptr;
        return;
    }

    counter = static_cast<std::int64_t*> (mapping);
}

StepBarrier::~StepBarrier()
{
    if (mapping != nullptr)
        ::munmap (mapping, sizeof (std::int64_t));

    if (fd >= 0)
        ::close (fd);
}

bool StepBarrier::waitForTurn (std::int64_t block, int place, int timeoutMs)
{
    const auto turn = block * ranks + place;
    std::atomic_ref<std::int64_t> c (*counter);
    auto last = c.load (std::memory_order_acquire);
    auto lastChange = juce::Time::getMillisecondCounter();

    for (int spins = 0;; ++spins)
    {
        const auto now = c.load (std::memory_order_acquire);

        if (now == turn)
            return true;

        if (now > turn)
            return false; // somebody else took this turn: the file was not fresh

        if (now != last)
        {
            last = now;
            lastChange = juce::Time::getMillisecondCounter();
        }
        else if (juce::Time::getMillisecondCounter() - lastChange > (juce::uint32) timeoutMs)
        {
            return false;
        }

        if (spins < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

void StepBarrier::passTurn()
{
    std::atomic_ref<std::int64_t> (*counter).fetch_add (1, std::memory_order_acq_rel);
}
} // namespace kestrova::host
