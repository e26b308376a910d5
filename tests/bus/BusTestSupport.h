#pragma once

#include "bus/BusLayout.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/NamedSharedMemory.h"
#include "tests/platform/ProbeProcess.h"

#include <gtest/gtest.h>

namespace kestrova::testing
{

/** Gives each test its own bus and counters, and checks that nothing is left behind. */
class BusTest : public ::testing::Test
{
protected:
#if ! defined(_WIN32)
    // After the derived fixture's members (the holders) are gone.
    ~BusTest() override { EXPECT_TRUE (names.leftoverObjects().empty()); }
#endif

    /** A raw view of the bus object, as another process would have it. */
    static std::unique_ptr<platform::NamedSharedMemory> rawBus (std::size_t size = bus::kBusObjectSize)
    {
        return std::make_unique<platform::NamedSharedMemory> ("Local\\QZSharedAudioBus_v8", size);
    }

    static bus::SharedAudioBusLayout& layoutOf (platform::NamedSharedMemory& memory)
    {
        return *static_cast<bus::SharedAudioBusLayout*> (memory.data());
    }

    static bus::SharedAudioBusLayout& layoutOf (bus::SharedAudioBusConnection& connection)
    {
        return bus::busLayoutOf (*connection.header);
    }

    ScopedShmPrefix names;
};

} // namespace kestrova::testing
