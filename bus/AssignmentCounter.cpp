#include "bus/AssignmentCounter.h"

#include "bus/BusLayout.h"

namespace kestrova::bus
{

AssignmentCounter::AssignmentCounter (const char* objectName) noexcept
    : segment (objectName, 4)
{
    if (segment.data != nullptr)
        counter = reinterpret_cast<int32_t*> (segment.data);
}

AssignmentCounter::~AssignmentCounter()
{
    assignedNumber = -1;
}

std::optional<int> AssignmentCounter::assignNewInstance() noexcept
{
    if (counter == nullptr)
        return std::nullopt;

    if (assignedNumber < 1)
    {
        auto nextIndex = sharedField (*counter);
        const int32_t old = nextIndex.fetch_add (1);

        // A separate reset: an increment from another process in between may be swallowed, which
        // at worst gives two instances the same number.
        if (nextIndex.load() >= 4)
            nextIndex.exchange (0);

        assignedNumber = old % 4 + 1; // truncating: a negative leftover yields no number
    }

    if (const int32_t number = assignedNumber.load(); number >= 1 && number <= 4)
        return number - 1;

    return std::nullopt;
}

void AssignmentCounter::noteUserChoice (int index) noexcept
{
    if (counter == nullptr)
        return;

    assignedNumber = index + 1;
    sharedField (*counter).store ((index + 1) % 4, std::memory_order_relaxed); // the last choice wins
}

} // namespace kestrova::bus
