#pragma once

// The bus's directory of live plug-ins: each instance that processes audio claims an entry, keeps
// it fresh from its timer and mirrors its kind, lookahead and current run of blocks into it.

#include "bus/BusLayout.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace kestrova::bus
{

constexpr int64_t kRunGapMs = 250;           // a longer pause between blocks starts a new run
constexpr int64_t kRunOverlapSlackMs = 500;
constexpr int64_t kSendIdleReleaseMs = 600000;
constexpr int64_t kReceiverIdleReleaseMs = 900000;
constexpr int64_t kTakeoverSilenceMs = 60000; // an owner silent longer is gone: its entry no longer counts
constexpr int64_t kMinUnaccompaniedRunMs = 1500;
constexpr int32_t kMaxLookaheadMs = 1000;

/** Milliseconds since 1970-01-01 UTC, the instance table's clock. */
int64_t wallClockMs() noexcept;

/** A non-zero random token for the instance at this address. */
int64_t drawInstanceToken (const void* instanceAddress) noexcept;

/** One processor's handle on its own instance-table entry. notifyProcessed runs on the audio
    thread; everything else on the message thread (setLookaheadMs also from prepareToPlay). */
class InstanceTableClient
{
public:
    InstanceTableClient() noexcept = default;
    ~InstanceTableClient();

    InstanceTableClient (const InstanceTableClient&) = delete;
    InstanceTableClient& operator= (const InstanceTableClient&) = delete;

    /** entries: the bus's table (SharedAudioBusConnection::instanceTable()), null when unattached. */
    void configure (InstanceTableEntry* tableEntries, int32_t instanceKind, int32_t lookahead) noexcept;
    void notifyProcessed() noexcept;
    void maintain() noexcept;
    void setLookaheadMs (int32_t ms) noexcept;
    void release() noexcept;

    /** The index of the entry this instance holds (its entry still carries its token), else −1. */
    int heldEntryIndex() const noexcept;

    InstanceTableEntry* entries = nullptr;
    std::atomic<int32_t> entryIndex { -1 };
    int64_t instanceToken = 0;
    int32_t kind = kFreeEntry;
    std::atomic<int32_t> lookaheadMs { 0 };
    // Written on the audio thread, read on the message thread.
    std::atomic<int64_t> runStartMs { 0 };
    std::atomic<int64_t> lastProcessMs { 0 };
    std::atomic<int64_t> previousBlockMs { 0 };
    bool retrying = false;

private:
    void claim (int64_t now) noexcept;
    int claimFreeEntry() noexcept;
    int takeOverSilentEntry (int64_t now) noexcept;
};

/** Whether another instance's run of blocks overlaps this client's, with 500 ms of slack. */
bool runsOverlap (const InstanceTableClient& client, InstanceTableEntry& other) noexcept;

/** A receiver's verdict whether the sends playing with it follow its lookahead. lookahead is the
    receiver's in ms; matchedLookaheadMs (initially −1) keeps the last verdict reached while sends
    were visible, for the same lookahead. */
bool isLookaheadMatched (const InstanceTableClient& client, int32_t lookahead, int32_t& matchedLookaheadMs) noexcept;

/** A send's lookahead follow, run by its timer after maintain(): the lookahead to set, or nothing.
    processedRecently: the send processed a block within the last 250 ms. */
std::optional<int32_t> followReceiverLookahead (const InstanceTableClient& client, bool processedRecently,
                                                int32_t currentLookaheadMs) noexcept;

} // namespace kestrova::bus
