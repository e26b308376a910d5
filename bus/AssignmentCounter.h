#pragma once

#include "bus/SharedMemorySegment.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace kestrova::bus
{

/** A shared "next number" counter (int32 nextIndex, 0..3) that numbers new instances of one kind
    1, 2, 3, 4, 1, ... and that a user's choice moves on. Plain: the processor passes the choice
    parameter's rounded index in and sets the parameter from what assignNewInstance() returns. */
class AssignmentCounter
{
public:
    explicit AssignmentCounter (const char* objectName) noexcept;
    ~AssignmentCounter();

    /** Takes this instance's number (once); returns the choice index (assignedNumber − 1) that the
        processor sets in one change gesture, or nothing when the counter is unattached or the
        number is out of range. */
    std::optional<int> assignNewInstance() noexcept;

    /** The choice parameter changed (by anyone): index is its value rounded to the nearest integer. */
    void noteUserChoice (int index) noexcept;

    SharedMemorySegment segment;
    int32_t* counter = nullptr;   // nextIndex in the view; null when unattached
    std::atomic<int32_t> assignedNumber { -1 }; // 1..4, below 1 while none; a choice may come from the host's thread
};

/** The sends' counter, shared by both send generations. */
class BusAssignmentManager : public AssignmentCounter
{
public:
    BusAssignmentManager() noexcept : AssignmentCounter ("tovrel17_BusAssignment") {}
};

/** The receivers' counter, shared by both receiver generations. */
class ReceiverAssignmentManager : public AssignmentCounter
{
public:
    ReceiverAssignmentManager() noexcept : AssignmentCounter ("tovrel17_RecAssignment") {}
};

} // namespace kestrova::bus
