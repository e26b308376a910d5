#include "platform/NamedSharedMemory.h"
#include "tests/platform/ProbeProcess.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

using kestrova::platform::NamedSharedMemory;
using kestrova::testing::ProbeProcess;

namespace
{
class NamedSharedMemoryTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_TRUE (names.leftoverObjects().empty()); }

    static bool allZero (const NamedSharedMemory& memory)
    {
        const auto* bytes = static_cast<const uint8_t*> (memory.data());
        for (std::size_t i = 0; i < memory.size(); ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }

    static uint8_t* bytesOf (const NamedSharedMemory& memory) { return static_cast<uint8_t*> (memory.data()); }

    /** Creates the object outside the class, as another program might, with the given mode. */
    int createForeignObject (const std::string& name, mode_t mode, off_t size)
    {
        const auto objectName = kestrova::platform::sharedMemoryObjectName (name);
        const int fd = ::shm_open (objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE (fd, 0);
        EXPECT_EQ (::ftruncate (fd, size), 0);
        EXPECT_EQ (::fchmod (fd, mode), 0);
        foreignObjects.push_back (objectName);
        return fd;
    }

    void removeForeignObjects()
    {
        for (auto& objectName : foreignObjects)
            ::shm_unlink (objectName.c_str());
        foreignObjects.clear();
    }

    kestrova::testing::ScopedShmPrefix names;
    std::vector<std::string> foreignObjects;
};
} // namespace

TEST_F (NamedSharedMemoryTest, CreatesZeroFilledAndSharesWritesBetweenHolders)
{
    NamedSharedMemory first ("Local\\QZBus", 142400);
    ASSERT_TRUE (first.isAttached());
    EXPECT_EQ (first.size(), 142400u);
    EXPECT_TRUE (allZero (first));

    bytesOf (first)[142399] = 7;
    NamedSharedMemory second ("Local\\QZBus", 142400);
    ASSERT_TRUE (second.isAttached());
    EXPECT_EQ (bytesOf (second)[142399], 7);

    bytesOf (second)[0] = 9;
    EXPECT_EQ (bytesOf (first)[0], 9);
}

TEST_F (NamedSharedMemoryTest, LocalNamespacePartIsNotPartOfTheName)
{
    NamedSharedMemory withNamespace ("Local\\QZCounter", 4);
    NamedSharedMemory without ("QZCounter", 4);
    ASSERT_TRUE (withNamespace.isAttached() && without.isAttached());
    bytesOf (withNamespace)[3] = 42;
    EXPECT_EQ (bytesOf (without)[3], 42);
}

TEST_F (NamedSharedMemoryTest, StartsFreshOnceEveryHolderHasClosed)
{
    {
        NamedSharedMemory first ("Fresh", 64);
        NamedSharedMemory second ("Fresh", 64);
        bytesOf (first)[10] = 1;
    }
    NamedSharedMemory next ("Fresh", 64);
    ASSERT_TRUE (next.isAttached());
    EXPECT_TRUE (allZero (next));
}

TEST_F (NamedSharedMemoryTest, KeepsContentWhileOneHolderRemains)
{
    auto first = std::make_unique<NamedSharedMemory> ("Kept", 64);
    NamedSharedMemory second ("Kept", 64);
    bytesOf (second)[5] = 5;
    first.reset();
    NamedSharedMemory third ("Kept", 64);
    EXPECT_EQ (bytesOf (third)[5], 5);
}

TEST_F (NamedSharedMemoryTest, SizeOfAnExistingObjectDecidesWhetherItMaps)
{
    struct Case { std::size_t existing, requested; bool attaches; };
    for (const auto& c : { Case { 142400, 142400, true }, Case { 142399, 142400, false },
                           Case { 64, 48, true }, Case { 4, 64, false } })
    {
        NamedSharedMemory holder ("Sized", c.existing);
        ASSERT_TRUE (holder.isAttached());
        bytesOf (holder)[0] = 3;

        NamedSharedMemory other ("Sized", c.requested);
        EXPECT_EQ (other.isAttached(), c.attaches) << c.existing << " / " << c.requested;
        EXPECT_EQ (other.size(), c.attaches ? c.requested : 0u);
        if (c.attaches)
            EXPECT_EQ (bytesOf (other)[0], 3);
        else
            EXPECT_EQ (other.data(), nullptr);
    }
}

TEST_F (NamedSharedMemoryTest, RefusesUnusableNamesAndSizes)
{
    for (const auto* name : { "", "Local\\", "a/b", "Local\\QZ/x", "a\\b" })
        EXPECT_FALSE (NamedSharedMemory (name, 16).isAttached()) << name;

    EXPECT_FALSE (NamedSharedMemory ("ZeroSize", 0).isAttached());
    EXPECT_FALSE (NamedSharedMemory (std::string (300, 'n'), 16).isAttached());
}

TEST_F (NamedSharedMemoryTest, RefusesObjectsOpenToOthers)
{
    for (const mode_t mode : { 0644, 0660, 0606, 0666 })
    {
        const int fd = createForeignObject ("Exposed", mode, 64);
        EXPECT_FALSE (NamedSharedMemory ("Exposed", 64).isAttached()) << std::oct << mode;
        ::close (fd);
        removeForeignObjects();
    }
}

TEST_F (NamedSharedMemoryTest, RefusesAnExposedObjectWithoutWaitingForItsLocks)
{
    // Whoever planted an object open to others may also hold its locks for ever; refusing it must
    // not depend on them letting go.
    const int fd = createForeignObject ("Planted", 0666, 64);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    ASSERT_EQ (::fcntl (fd, F_OFD_SETLK, &lock), 0);

    auto attached = std::async (std::launch::async, [] { return NamedSharedMemory ("Planted", 64).isAttached(); });
    const bool answered = attached.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    ::close (fd); // lets a waiting open finish either way
    EXPECT_TRUE (answered);
    EXPECT_FALSE (attached.get());
    removeForeignObjects();
}

TEST_F (NamedSharedMemoryTest, RefusesAnotherUsersObject)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing an object's owner needs root";

    const int fd = createForeignObject ("Foreign", 0600, 64);
    ASSERT_EQ (::fchown (fd, 12345, 12345), 0);
    EXPECT_FALSE (NamedSharedMemory ("Foreign", 64).isAttached());

    // Refusing it must not remove it: it is not ours.
    struct stat info {};
    EXPECT_EQ (::fstat (fd, &info), 0);
    EXPECT_EQ (info.st_nlink, 1u);
    ::close (fd);
    removeForeignObjects();
}

TEST (SharedMemoryNamePrefix, AcceptsOnlyShortWordCharacters)
{
    struct Case { std::string prefix; bool accepted; };
    for (const auto& c : { Case { "", true }, Case { "abc_XYZ_019", true }, Case { std::string (32, 'a'), true },
                           Case { std::string (33, 'a'), false }, Case { "a-b", false }, Case { "a/b", false },
                           Case { "a.b", false }, Case { "a b", false }, Case { "\xc3\xa4", false } })
        EXPECT_EQ (kestrova::platform::isAcceptableSharedMemoryNamePrefix (c.prefix), c.accepted) << c.prefix;

    ASSERT_TRUE (kestrova::platform::setSharedMemoryNamePrefix ("p1_"));
    EXPECT_FALSE (kestrova::platform::setSharedMemoryNamePrefix ("bad/prefix"));
    EXPECT_EQ (kestrova::platform::sharedMemoryNamePrefix(), "p1_");
    EXPECT_EQ (kestrova::platform::sharedMemoryObjectName ("Local\\QZSharedAudioBus_v8"),
               "/kestrova." + std::to_string (::geteuid()) + ".p1_QZSharedAudioBus_v8");
    kestrova::platform::setSharedMemoryNamePrefix ("");
}

// ---- Across real processes -------------------------------------------------------------------

TEST_F (NamedSharedMemoryTest, SecondProcessSeesTheFirstOnesWrites)
{
    ProbeProcess writer, reader;
    ASSERT_EQ (writer.ask ("open Local\\QZShared 4096"), "ok 0");
    ASSERT_EQ (writer.ask ("write 0 4095 77"), "ok");
    ASSERT_EQ (reader.ask ("open Local\\QZShared 4096"), "ok 0");
    EXPECT_EQ (reader.ask ("read 0 4095"), "77");

    NamedSharedMemory here ("Local\\QZShared", 4096);
    ASSERT_TRUE (here.isAttached());
    bytesOf (here)[1] = 12;
    EXPECT_EQ (reader.ask ("read 0 1"), "12");
}

TEST_F (NamedSharedMemoryTest, NextProcessStartsFreshAfterEveryHolderLeft)
{
    struct Case { const char* name; bool killHolders; };
    for (const auto& c : { Case { "Closed", false }, Case { "Killed", true } })
    {
        {
            ProbeProcess first, second;
            ASSERT_EQ (first.ask (std::string ("open ") + c.name + " 256"), "ok 0");
            ASSERT_EQ (second.ask (std::string ("open ") + c.name + " 256"), "ok 0");
            ASSERT_EQ (first.ask ("write 0 100 1"), "ok");
            ASSERT_EQ (second.ask ("write 0 200 2"), "ok");
            if (c.killHolders)
            {
                first.kill();
                second.kill();
            }
        }

        ProbeProcess next;
        ASSERT_EQ (next.ask (std::string ("open ") + c.name + " 256"), "ok 0");
        EXPECT_EQ (next.ask ("read 0 100"), "0") << c.name;
        EXPECT_EQ (next.ask ("read 0 200"), "0") << c.name;
    }
}

TEST_F (NamedSharedMemoryTest, SmallerObjectHeldByAnotherProcessStaysUnattached)
{
    ProbeProcess holder;
    ASSERT_EQ (holder.ask ("open Local\\QZSharedAudioBus_v8 142399"), "ok 0");
    EXPECT_FALSE (NamedSharedMemory ("Local\\QZSharedAudioBus_v8", 142400).isAttached());

    ProbeProcess larger;
    ASSERT_EQ (larger.ask ("open Local\\QZBig 8192"), "ok 0");
    ASSERT_EQ (larger.ask ("write 0 4095 5"), "ok");
    NamedSharedMemory mapped ("Local\\QZBig", 4096);
    ASSERT_TRUE (mapped.isAttached());
    EXPECT_EQ (mapped.size(), 4096u);
    EXPECT_EQ (bytesOf (mapped)[4095], 5);
}

TEST_F (NamedSharedMemoryTest, ManyProcessesOpeningAndClosingAtOnceLeaveNothingBehind)
{
    std::vector<std::unique_ptr<ProbeProcess>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back (std::make_unique<ProbeProcess>());

    for (int round = 0; round < 20; ++round)
    {
        for (auto& probe : probes)
            probe->send ("open Churn 128");
        for (auto& probe : probes)
            ASSERT_EQ (probe->receive(), "ok " + std::to_string (round));
        for (auto& probe : probes)
            probe->send ("close " + std::to_string (round));
        for (auto& probe : probes)
            ASSERT_EQ (probe->receive(), "ok");
    }
}
