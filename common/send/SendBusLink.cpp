/*
 * Forwards a send processor's bus calls to four pieces held in the privately defined Impl: the bus
 * connection, the assignment manager, the instance-table client and the level merger. The
 * constructor links the instance-table client to the connection's table, and the other calls pass
 * straight through. Only publish checks attachment itself; the assignment and instance-table calls
 * forward whether or not the connection is attached.
 */
#include "common/send/SendBusLink.h"

#include "bus/AssignmentCounter.h"
#include "bus/BusRing.h"
#include "bus/InstanceTable.h"
#include "bus/LevelMerger.h"
#include "bus/ProcessStamp.h"
#include "bus/SharedAudioBusConnection.h"
#include "platform/Clocks.h"

namespace kestrova::common
{
struct SendBusLink::Impl
{
    bus::SharedAudioBusConnection connection;
    bus::BusAssignmentManager assignment;
    bus::InstanceTableClient instanceTable;
    bus::LevelMerger merger;
};

SendBusLink::SendBusLink() : impl (std::make_unique<Impl>())
{
    // When the connection is not attached, the client is given a null table.
    impl->instanceTable.configure (impl->connection.isAttached() ? impl->connection.instanceTable() : nullptr,
                                   bus::kSendInstance, 0);
}

SendBusLink::~SendBusLink()
{
    // The entry is released first; the assigned number is then set to -1.
    release();
    impl->assignment.assignedNumber = -1;
}

bool SendBusLink::isAttached() const noexcept { return impl->connection.isAttached(); }

std::optional<int> SendBusLink::assignNewInstance() noexcept { return impl->assignment.assignNewInstance(); }

void SendBusLink::noteUserChoice (int index) noexcept { impl->assignment.noteUserChoice (index); }

void SendBusLink::prepare (double sampleRate, int maximumBlockSize) noexcept
{
    if (isAttached())
        impl->connection.prepareToPlay (sampleRate, maximumBlockSize);
    // The merger is prepared even without a connection, so its block size is set whichever way the
    // link starts.
    impl->merger.prepare (maximumBlockSize);
}

void SendBusLink::publish (int busIndex, double sampleRate, int64_t hostPosition, int numSamples,
                           const BlockPeaks& peaks) noexcept
{
    if (! isAttached())
        return;
    // The rate is written only when it differs from the stored one, so an unchanged rate is not
    // rewritten on every block.
    if (impl->connection.sampleRateDiffersFrom (sampleRate))
        impl->connection.writeSampleRate (sampleRate);
    // Only the two per-channel peaks go to the merger; maxPeak is not passed on.
    impl->merger.publish (impl->connection, busIndex, hostPosition, numSamples, peaks.peak);
}

void SendBusLink::notifyProcessed() noexcept { impl->instanceTable.notifyProcessed(); }

void SendBusLink::maintain() noexcept { impl->instanceTable.maintain(); }

std::optional<int> SendBusLink::followReceiverLookahead (uint32_t lastProcessTimeMs, int currentLookaheadMs) noexcept
{
    // Recency is judged from the last process stamp against the current millisecond counter.
    const bool recent = bus::processedRecently (lastProcessTimeMs, platform::millisecondCounter());
    return bus::followReceiverLookahead (impl->instanceTable, recent, currentLookaheadMs);
}

void SendBusLink::setLookaheadMs (int ms) noexcept { impl->instanceTable.setLookaheadMs (ms); }

void SendBusLink::release() noexcept { impl->instanceTable.release(); }
} // namespace kestrova::common
