/*
 * Checks that a segment attaches a named shared memory object under its prefixed full name, that a
 * second segment of the same name sees the first one's writes, and that a failed attach leaves
 * data, size and handle empty while the full name is still set.
 */
#include "bus/SharedMemorySegment.h"
#include "tests/platform/ProbeProcess.h"

#include <gtest/gtest.h>

using kestrova::bus::SharedMemorySegment;

TEST (SharedMemorySegment, AttachesWholeObjectUnderItsFullName)
{
    kestrova::testing::ScopedShmPrefix names;
    {
        SharedMemorySegment first ("SharedAudioBus_v8", 142400);
        EXPECT_EQ (first.fullName, "Local\\QZSharedAudioBus_v8");
        ASSERT_NE (first.data, nullptr);
        EXPECT_NE (first.handle, nullptr);
        EXPECT_EQ (first.size, 142400);
        // Writing the last byte and reading it through the second segment shows both map the same
        // whole object.
        first.data[142399] = 1;

        SharedMemorySegment second ("SharedAudioBus_v8", 142400);
        ASSERT_NE (second.data, nullptr);
        EXPECT_EQ (second.data[142399], 1);
    }
#if ! defined(_WIN32)
    EXPECT_TRUE (names.leftoverObjects().empty());
#endif
}

TEST (SharedMemorySegment, UnattachedWhenTheObjectCannotBeMapped)
{
    kestrova::testing::ScopedShmPrefix names;
#if defined(_WIN32)
    // Mappings come in whole pages: a view fits up to the end of the last one.
    constexpr int32_t held = 4096, tooLarge = 4097;
#else
    // The object is created at 48 bytes, so asking for 64 must fail.
    constexpr int32_t held = 48, tooLarge = 64;
#endif
    SharedMemorySegment smaller ("tovrel17_ParamSync_v4", held);
    ASSERT_NE (smaller.data, nullptr);

    struct Case { const char* name; int32_t size; };
    // The cases cover a size larger than the existing object, a name containing a slash, and zero
    // and negative sizes.
    for (const auto& c : { Case { "tovrel17_ParamSync_v4", tooLarge }, Case { "bad/name", 4 }, Case { "Counter", 0 },
                           Case { "Counter", -4 } })
    {
        SharedMemorySegment segment (c.name, c.size);
        EXPECT_EQ (segment.data, nullptr) << c.name;
        EXPECT_EQ (segment.size, 0);
        EXPECT_EQ (segment.handle, nullptr);
        EXPECT_EQ (segment.fullName, std::string ("Local\\QZ") + c.name);
    }
}
