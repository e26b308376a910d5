#pragma once

#include "common/send/SendGate.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrova::common
{
// A send's side of the shared bus: the bus mapping, the send number counter and the instance-table
// entry, behind the few calls a send processor makes. Unattached pieces degrade quietly: nothing
// is published, no number is assigned, the lookahead is never followed.
class SendBusLink
{
public:
    SendBusLink();
    ~SendBusLink();

    SendBusLink (const SendBusLink&) = delete;
    SendBusLink& operator= (const SendBusLink&) = delete;

    bool isAttached() const noexcept;

    // Constructor step: this instance's bus choice index from the shared counter, when it has one.
    std::optional<int> assignNewInstance() noexcept;
    // Any later change of the bus choice moves the counter on.
    void noteUserChoice (int index) noexcept;

    // prepareToPlay: the sample rate into every slot header, cursors re-seeded; the block size
    // announced sets how short a call's level may be before it is merged with the next.
    void prepare (double sampleRate, int maximumBlockSize) noexcept;

    // Audio thread: one ring entry into each of the four slots of busIndex (0..3), or, for a call
    // much shorter than the announced block, its level merged with the calls that follow it.
    void publish (int busIndex, double sampleRate, int64_t hostPosition, int numSamples,
                  const BlockPeaks& peaks) noexcept;

    // Audio thread, every block of every road.
    void notifyProcessed() noexcept;

    // Timer: heartbeat and entry upkeep, then the lookahead the send should follow, if it changed.
    void maintain() noexcept;
    std::optional<int> followReceiverLookahead (uint32_t lastProcessTimeMs, int currentLookaheadMs) noexcept;
    void setLookaheadMs (int ms) noexcept;

    // Destructor order: the entry is released before the parameter listener goes.
    void release() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace kestrova::common
