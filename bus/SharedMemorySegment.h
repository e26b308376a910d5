#pragma once

#include "platform/NamedSharedMemory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrova::bus
{

/** One named shared-memory object of the plug-ins ("Local\QZ" + name), opened or created and
    mapped whole at a fixed size. Attached when data is non-null; decided once, here. */
struct SharedMemorySegment
{
    SharedMemorySegment (const std::string& name, int32_t sizeInBytes) noexcept;
    ~SharedMemorySegment();

    SharedMemorySegment (const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator= (const SharedMemorySegment&) = delete;

    int32_t size = 0;          // the requested size while attached, else 0
    uint8_t* data = nullptr;   // start of the view, null when unattached
    std::string fullName;
    std::unique_ptr<platform::NamedSharedMemory> handle; // null when the object could not be used
};

} // namespace kestrova::bus
