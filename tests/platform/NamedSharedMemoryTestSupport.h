/*
 * Fixture for the shared memory tests. Its names member sets a scoped object-name prefix, and on
 * POSIX TearDown fails a test that left objects behind. The helpers read and write an object's
 * bytes through data().
 */
#pragma once

#include "platform/NamedSharedMemory.h"
#include "tests/platform/ProbeProcess.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace kestrova::testing
{
class NamedSharedMemoryTest : public ::testing::Test
{
protected:
#if ! defined(_WIN32)
    void TearDown() override { EXPECT_TRUE (names.leftoverObjects().empty()); }
#endif

    static bool allZero (const platform::NamedSharedMemory& memory)
    {
        const auto* bytes = static_cast<const uint8_t*> (memory.data());
        // A detached object reports size 0, so it counts as all zero.
        for (std::size_t i = 0; i < memory.size(); ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    }

    static uint8_t* bytesOf (const platform::NamedSharedMemory& memory) { return static_cast<uint8_t*> (memory.data()); }

    ScopedShmPrefix names;
};
} // namespace kestrova::testing
