/*
 * Tests the shared counters that hand out instance numbers. Each receiver or send manager takes
 * the counter's current index, 0 to 3, and advances it, wrapping after 3. Managers reach the
 * counter through a pointer into a named shared object, so a holder manager stays alive through
 * each test while short-lived managers take numbers. The counter is also read directly to see what
 * it passes on. Further tests cover a user's choice, stored values outside the usual range, an
 * object that cannot be used, and other processes taking numbers.
 */
#include "bus/AssignmentCounter.h"
#include "tests/bus/BusTestSupport.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kestrova::bus;
using kestrova::testing::ProbeProcess;

namespace
{
class AssignmentCounterTest : public kestrova::testing::BusTest
{
protected:
    // Builds and destroys a manager in one call, so every call stands for a new instance taking a
    // number.
    template <typename Manager>
    static std::optional<int> newInstanceIndex()
    {
        Manager manager;
        return manager.assignNewInstance();
    }

    // Reads the shared counter directly: the index the next new instance would take. It
    // dereferences without a null check, so it is only for attached managers.
    static int32_t nextIndex (const AssignmentCounter& manager) { return *manager.counter; }
};
} // namespace

TEST_F (AssignmentCounterTest, NewInstancesTakeOneToFourInTurn)
{
    ReceiverAssignmentManager holder; // keeps the counter object alive between instances
    ASSERT_NE (holder.counter, nullptr);
    // A manager that has not taken a number reports -1.
    EXPECT_EQ (holder.assignedNumber, -1);

    // Six short-lived managers in turn: the run 0, 1, 2, 3 repeats, so the fifth gets 0 again.
    for (const int expectedIndex : { 0, 1, 2, 3, 0, 1 })
        EXPECT_EQ (newInstanceIndex<ReceiverAssignmentManager>(), expectedIndex);
}

TEST_F (AssignmentCounterTest, ACounterResetsAfterTheFourthNumber)
{
    ReceiverAssignmentManager holder;
    struct Step { int expectedIndex, nextIndexAfter; };
    for (const auto& step : { Step { 0, 1 }, Step { 1, 2 }, Step { 2, 3 }, Step { 3, 0 }, Step { 0, 1 } })
    {
        EXPECT_EQ (newInstanceIndex<ReceiverAssignmentManager>(), step.expectedIndex);
        // After index 3 the counter goes back to 0 rather than on to 4.
        EXPECT_EQ (nextIndex (holder), step.nextIndexAfter);
    }
}

TEST_F (AssignmentCounterTest, AUsersChoiceDecidesTheNextNumber)
{
    ReceiverAssignmentManager chosen;
    ASSERT_EQ (chosen.assignNewInstance(), 0);

    struct Case { int chosenIndex, nextNewIndex; };
    for (const auto& c : { Case { 2, 3 }, Case { 3, 0 }, Case { 0, 1 }, Case { 1, 2 } })
    {
        chosen.noteUserChoice (c.chosenIndex);
        // assignedNumber is one-based: choosing index 2 stores 3.
        EXPECT_EQ (chosen.assignedNumber, c.chosenIndex + 1);
        // The next new instance continues after the chosen index and wraps, so choosing 3 makes
        // the next one 0.
        EXPECT_EQ (newInstanceIndex<ReceiverAssignmentManager>(), c.nextNewIndex) << "after choosing " << c.chosenIndex;
    }
}

TEST_F (AssignmentCounterTest, AnInstanceNumbersItselfOnlyOnce)
{
    BusAssignmentManager manager;
    EXPECT_EQ (manager.assignNewInstance(), 0);
    // Asking again returns the number already taken, and the counter moves only once, to 1.
    EXPECT_EQ (manager.assignNewInstance(), 0);
    EXPECT_EQ (nextIndex (manager), 1);
}

TEST_F (AssignmentCounterTest, SendsAndReceiversCountIndependently)
{
    ReceiverAssignmentManager receiverHolder;
    BusAssignmentManager sendHolder;
    // Receivers and sends each have their own counter: the two sends numbered in between leave the
    // receiver sequence at 1.
    EXPECT_EQ (newInstanceIndex<ReceiverAssignmentManager>(), 0);
    EXPECT_EQ (newInstanceIndex<BusAssignmentManager>(), 0);
    EXPECT_EQ (newInstanceIndex<BusAssignmentManager>(), 1);
    EXPECT_EQ (newInstanceIndex<ReceiverAssignmentManager>(), 1);
}

TEST_F (AssignmentCounterTest, LeftoverValuesNotWrittenByUsStayInRangeOrYieldNoNumber)
{
    ReceiverAssignmentManager holder;
    struct Case { int32_t stored; std::optional<int> index; int32_t nextIndexAfter; };
    // Seeds the counter with values outside 0 to 3: 7 gives index 3 and leaves 0; 4 gives 0 and
    // leaves 0; -3 gives no index and leaves -2; -4 gives 0 and leaves -3.
    for (const auto& c : { Case { 7, 3, 0 }, Case { 4, 0, 0 }, Case { -3, std::nullopt, -2 }, Case { -4, 0, -3 } })
    {
        *holder.counter = c.stored;
        ReceiverAssignmentManager manager;
        EXPECT_EQ (manager.assignNewInstance(), c.index) << c.stored;
        EXPECT_EQ (nextIndex (holder), c.nextIndexAfter) << c.stored;
    }
}

TEST_F (AssignmentCounterTest, UnattachedCounterNumbersNothingAndPassesNothingOn)
{
    // The name the manager opens, as the platform helper forms it.
    const auto objectName = kestrova::platform::sharedMemoryObjectName ("Local\\QZtovrel17_RecAssignment");
#if defined(_WIN32)
    // Another program's object of another kind under the counter's name: no mapping opens or
    // can be created there.
    const std::wstring wideName (objectName.begin(), objectName.end());
    HANDLE foreign = ::CreateEventW (nullptr, TRUE, FALSE, wideName.c_str());
    ASSERT_NE (foreign, nullptr);
#else
    // Another user's (or an exposed) object under the counter's name cannot be used.
    const int fd = ::shm_open (objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (fd, 0);
    // Sized for one int32_t. fchmod sets 0644 exactly, whatever the umask took from the creation
    // mode.
    ASSERT_EQ (::ftruncate (fd, 4), 0);
    ASSERT_EQ (::fchmod (fd, 0644), 0);
#endif

    ReceiverAssignmentManager manager;
    EXPECT_EQ (manager.counter, nullptr);
    // Without the counter the manager takes no number, and the user's choice below is ignored, so
    // assignedNumber stays -1.
    EXPECT_EQ (manager.assignNewInstance(), std::nullopt);
    manager.noteUserChoice (2);
    EXPECT_EQ (manager.assignedNumber, -1);

#if defined(_WIN32)
    ::CloseHandle (foreign);
#else
    ::close (fd);
    ::shm_unlink (objectName.c_str());
#endif
}

TEST_F (AssignmentCounterTest, ProcessesTakeNumbersFromOneCounter)
{
    ReceiverAssignmentManager holder;
    std::vector<std::unique_ptr<ProbeProcess>> probes;
    for (int i = 0; i < 6; ++i)
        probes.push_back (std::make_unique<ProbeProcess>());

    // All requests go out before any answer is read, so the processes take numbers at about the
    // same time.
    for (auto& probe : probes)
        probe->send ("assign receiver");

    std::vector<int> taken (4, 0);
    for (auto& probe : probes)
    {
        const int index = std::stoi (probe->receive());
        ASSERT_TRUE (index >= 0 && index <= 3);
        ++taken[static_cast<std::size_t> (index)];
    }
    // Processes racing may swallow an increment at the reset, so only the range and the total
    // are certain; one after another they number 1, 2, 3, 4, 1, 2.
    EXPECT_EQ (taken[0] + taken[1] + taken[2] + taken[3], 6);

    // Ends the six probe processes before numbers are taken one after another.
    probes.clear();

    // Choosing index 1 makes the next new receiver take 2.
    holder.noteUserChoice (1);
    std::vector<std::string> inTurn;
    for (int i = 0; i < 3; ++i)
    {
        // One process at a time, each ended before the next starts, so the numbers follow in
        // order: 2, 3, then 0 after the wrap.
        ProbeProcess probe;
        inTurn.push_back (probe.ask ("assign receiver"));
    }
    EXPECT_EQ (inTurn, (std::vector<std::string> { "2", "3", "0" }));
    // The send counter is separate and none of the receiver assignments above touched it, so the
    // first send gets 0.
    EXPECT_EQ (ProbeProcess().ask ("assign send"), "0");
}
