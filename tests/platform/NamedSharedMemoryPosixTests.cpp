#include "platform/NamedSharedMemory.h"
#include "tests/platform/NamedSharedMemoryTestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kestrova::platform::NamedSharedMemory;

namespace
{
// POSIX objects carry an owner and permissions; only private ones of this user are used.
class ForeignObjectTest : public kestrova::testing::NamedSharedMemoryTest
{
protected:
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

    std::vector<std::string> foreignObjects;
};
} // namespace

TEST_F (ForeignObjectTest, RefusesObjectsOpenToOthers)
{
    for (const mode_t mode : { 0644, 0660, 0606, 0666 })
    {
        const int fd = createForeignObject ("Exposed", mode, 64);
        EXPECT_FALSE (NamedSharedMemory ("Exposed", 64).isAttached()) << std::oct << mode;
        ::close (fd);
        removeForeignObjects();
    }
}


TEST_F (ForeignObjectTest, RefusesAnExposedObjectWithoutWaitingForItsLocks)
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


TEST_F (ForeignObjectTest, RefusesAnotherUsersObject)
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

