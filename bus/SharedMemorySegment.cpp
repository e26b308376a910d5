/*
 * Opens or creates the named shared-memory object and maps it. On any failure, data stays null and
 * size stays 0, so whether a segment is attached is decided once, at construction.
 */
#include "bus/SharedMemorySegment.h"

#include <new>

namespace kestrova::bus
{

SharedMemorySegment::SharedMemorySegment (const std::string& name, int32_t sizeInBytes) noexcept
{
    try
    {
        fullName = "Local\\QZ" + name;
    }
    catch (...)
    {
        // The name could not be built, so the segment stays unattached.
        return;
    }

    if (sizeInBytes <= 0)
        return;

    handle.reset (new (std::nothrow) platform::NamedSharedMemory (fullName, static_cast<std::size_t> (sizeInBytes)));

    // A handle that exists but did not map is released at once.
    if (handle == nullptr || ! handle->isAttached())
    {
        handle.reset();
        return;
    }

    size = sizeInBytes;
    data = static_cast<uint8_t*> (handle->data());
}

SharedMemorySegment::~SharedMemorySegment()
{
    // Data is cleared before the mapping goes.
    data = nullptr;
    size = 0;
    handle.reset(); // unmaps and closes
}

} // namespace kestrova::bus
