#pragma once

// Byte layout of the bus object "SharedAudioBus_v8". Four separately built plug-ins share it, so
// every offset and width is fixed; all fields are touched only through sharedField().

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace kestrova::bus
{

static_assert (std::endian::native == std::endian::little, "the bus is little-endian");

constexpr int32_t kBusObjectSize = 142400;
constexpr int kNumSlots = 16;
constexpr int kRingEntriesPerSlot = 256;
constexpr int kInstanceTableEntries = 256;

/** No host position (the smallest int64), wherever a position is stored or compared. */
constexpr int64_t kUnknownPosition = std::numeric_limits<int64_t>::min();

enum BusInitState : int32_t
{
    kBusNew = 0,
    kBusInitialising = 1,
    kBusReady = 2
};

enum InstanceKind : int32_t
{
    kFreeEntry = 0,
    kReceiverInstance = 1,
    kSendInstance = 2
};

/** "8QRX" in memory order (the digit at the lowest address). */
constexpr uint32_t kBusMagic = uint32_t ('8') | uint32_t ('Q') << 8 | uint32_t ('R') << 16 | uint32_t ('X') << 24;

struct BusHeader
{
    int32_t initState;
    uint32_t magic;
};

struct InstanceTableEntry
{
    int64_t ownerToken;
    int32_t kind;
    int32_t lookaheadMs;
    int64_t runStartMs;
    int64_t lastProcessMs;
    int64_t lastHeartbeatMs;
};

struct BusSlotHeader
{
    uint64_t writeCount;
    double sampleRate;
    uint8_t reserved[48];
};

struct BusRingEntry
{
    uint64_t sequence; // int64 on the wire; 2w + 1 while write number w is written, 2w + 2 when complete
    int64_t hostPosition;
    int32_t numSamples;
    float peak[2];
    uint8_t reserved[4];
};

struct BusSlot
{
    BusSlotHeader header;
    BusRingEntry entries[kRingEntriesPerSlot];
};

struct SharedAudioBusLayout
{
    BusHeader header;
    InstanceTableEntry instanceTable[kInstanceTableEntries];
    uint8_t reserved[56];
    BusSlot slots[kNumSlots];
};

static_assert (sizeof (BusHeader) == 8);
static_assert (offsetof (BusHeader, initState) == 0 && offsetof (BusHeader, magic) == 4);

static_assert (sizeof (InstanceTableEntry) == 40);
static_assert (offsetof (InstanceTableEntry, ownerToken) == 0);
static_assert (offsetof (InstanceTableEntry, kind) == 8);
static_assert (offsetof (InstanceTableEntry, lookaheadMs) == 12);
static_assert (offsetof (InstanceTableEntry, runStartMs) == 16);
static_assert (offsetof (InstanceTableEntry, lastProcessMs) == 24);
static_assert (offsetof (InstanceTableEntry, lastHeartbeatMs) == 32);

static_assert (sizeof (BusSlotHeader) == 64);
static_assert (offsetof (BusSlotHeader, writeCount) == 0);
static_assert (offsetof (BusSlotHeader, sampleRate) == 8);
static_assert (offsetof (BusSlotHeader, reserved) == 16);

static_assert (sizeof (BusRingEntry) == 32);
static_assert (offsetof (BusRingEntry, sequence) == 0);
static_assert (offsetof (BusRingEntry, hostPosition) == 8);
static_assert (offsetof (BusRingEntry, numSamples) == 16);
static_assert (offsetof (BusRingEntry, peak) == 20);
static_assert (offsetof (BusRingEntry, reserved) == 28);

static_assert (sizeof (BusSlot) == 8256);
static_assert (offsetof (BusSlot, entries) == 64);

static_assert (offsetof (SharedAudioBusLayout, header) == 0);
static_assert (offsetof (SharedAudioBusLayout, instanceTable) == 8);
static_assert (offsetof (SharedAudioBusLayout, reserved) == 10248);
static_assert (offsetof (SharedAudioBusLayout, slots) == 10304);
static_assert (sizeof (SharedAudioBusLayout) == kBusObjectSize);
static_assert (alignof (SharedAudioBusLayout) == 8, "the mapping is page-aligned, so every field keeps its alignment");

static_assert (std::atomic_ref<int32_t>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free
               && std::atomic_ref<int64_t>::is_always_lock_free && std::atomic_ref<uint64_t>::is_always_lock_free
               && std::atomic_ref<float>::is_always_lock_free && std::atomic_ref<double>::is_always_lock_free,
               "other processes share these fields: only lock-free atomics work across them");

/** The one way to touch a field of a shared layout: an atomic view of it. Fields shared between
    processes never race as plain bytes. */
template <typename T>
std::atomic_ref<T> sharedField (T& field) noexcept
{
    static_assert (std::atomic_ref<T>::is_always_lock_free, "lock-free across processes");
    static_assert (alignof (T) >= std::atomic_ref<T>::required_alignment);
    return std::atomic_ref<T> (field);
}

inline SharedAudioBusLayout& busLayoutOf (BusHeader& header) noexcept
{
    return *reinterpret_cast<SharedAudioBusLayout*> (&header);
}

} // namespace kestrova::bus
