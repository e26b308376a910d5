#pragma once

#include "bus/SharedMemorySegment.h"
#include "common/sync/ParamSyncBlock.h"
#include "common/sync/TimerHelper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace kestrova::common
{
// One generation's sync: its segment and the parameters it carries, in block order. The first
// requiredCount parameters must exist for a publish.
template <size_t NumValues>
struct ParamSyncLayout
{
    const char* segmentName;
    std::array<const char*, NumValues> parameterIds;
    size_t requiredCount;
};

// Shares a receiver's synced settings with the other receivers of its generation through a small
// named segment. The last publisher wins; values are taken over only from another instance, from
// a consistent copy, and only while both have processed audio within 2 s of each other.
//
// Threads: setEnabled, poll and the timer run on the message thread; parameterChanged (and so
// publish) on whichever thread changed the parameter; blocksProcessed is bumped by the audio
// thread. Every field that two of these share is atomic.
template <size_t NumValues>
class ParametersSyncManager : private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int64_t kActivityWindowMs = 2000;
    static constexpr int kPollIntervalMs = 500;
    using Clock = int64_t (*)();

    ParametersSyncManager (juce::AudioProcessorValueTreeState& tree, const ParamSyncLayout<NumValues>& layout,
                           Clock wallClockMs = nullptr);
    ~ParametersSyncManager() override;

    // Message thread only: joins or leaves the sync (listeners and timer).
    void setEnabled (bool on);

    void publish();
    void poll();
    void updateActivity();

    void setNonRealtime (bool offline) noexcept { nonRealtime.store (offline, std::memory_order_relaxed); }
    bool isSyncJoined() const noexcept { return syncJoined.load (std::memory_order_relaxed); }
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    bool isAttached() const noexcept { return access.isMapped(); }
    int32_t getWriterId() const noexcept { return writerId; }

    std::atomic<int32_t> blocksProcessed { 0 };

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void removeListeners();
    int64_t now() const { return clock != nullptr ? clock() : juce::Time::currentTimeMillis(); }

    juce::AudioProcessorValueTreeState& tree;
    ParamSyncLayout<NumValues> layout;
    bus::SharedMemorySegment segment;
    int32_t writerId = 1;
    ParamSyncBlockAccess<NumValues> access { nullptr };
    std::unique_ptr<TimerHelper> timer;
    Clock clock;
    std::atomic<int32_t> blocksAtCheck { 0 };
    std::atomic<int64_t> lastActiveMs { 0 };
    std::atomic<bool> syncJoined { false };
    std::atomic<bool> enabled { false };
    std::atomic<bool> applying { false };
    std::atomic<int32_t> lastVersion { 0 };
    std::atomic<bool> nonRealtime { false };
    std::array<juce::RangedAudioParameter*, NumValues> parameters {};
};

// The identity of the n-th manager of this module created at the given tick count (never 0).
int32_t makeSyncWriterId (uint32_t ticksLow32, uint32_t creationNumber) noexcept;

extern template class ParametersSyncManager<9>;
extern template class ParametersSyncManager<5>;
} // namespace kestrova::common
