#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace kestrova::common
{
// The shared block of a parameter sync segment: a publish counter, the publisher's identity and
// activity time, then one float per synced parameter and a reserved word. Little-endian, natural
// alignment; a fresh segment is all zeros (version 0: nothing published).
template <size_t NumValues>
struct ParamSyncBlockLayout
{
    int32_t version;
    int32_t writerId;
    int64_t publishTimeMs;
    int64_t writerActiveMs;
    float values[NumValues];
    int32_t reserved;
};

static_assert (offsetof (ParamSyncBlockLayout<9>, version) == 0);
static_assert (offsetof (ParamSyncBlockLayout<9>, writerId) == 4);
static_assert (offsetof (ParamSyncBlockLayout<9>, publishTimeMs) == 8);
static_assert (offsetof (ParamSyncBlockLayout<9>, writerActiveMs) == 16);
static_assert (offsetof (ParamSyncBlockLayout<9>, values) == 24);
static_assert (offsetof (ParamSyncBlockLayout<9>, reserved) == 60);
static_assert (sizeof (ParamSyncBlockLayout<9>) == 64);
static_assert (offsetof (ParamSyncBlockLayout<5>, values) == 24);
static_assert (offsetof (ParamSyncBlockLayout<5>, reserved) == 44);
static_assert (sizeof (ParamSyncBlockLayout<5>) == 48);
static_assert (std::atomic_ref<int32_t>::is_always_lock_free);
static_assert (std::atomic_ref<int64_t>::is_always_lock_free);
static_assert (std::atomic_ref<float>::is_always_lock_free);

// What a reader takes from the block.
template <size_t NumValues>
struct ParamSyncSnapshot
{
    int32_t version = 0;
    int32_t writerId = 0;
    int64_t writerActiveMs = 0;
    std::array<float, NumValues> values {};

    bool operator== (const ParamSyncSnapshot&) const = default;
};

// Atomic access to a mapped block. Every field goes through atomic_ref because other processes
// write it; version is bumped last with release order so a reader that sees it sees the rest.
template <size_t NumValues>
class ParamSyncBlockAccess
{
public:
    using Layout = ParamSyncBlockLayout<NumValues>;
    using Snapshot = ParamSyncSnapshot<NumValues>;

    explicit ParamSyncBlockAccess (void* mapped) noexcept : block (static_cast<Layout*> (mapped)) {}

    bool isMapped() const noexcept { return block != nullptr; }

    int32_t loadVersion() const noexcept
    {
        return std::atomic_ref<int32_t> (block->version).load (std::memory_order_acquire);
    }

    // Writes the fields in order and returns the new version.
    int32_t publish (int32_t writerId, const std::array<float, NumValues>& values, int64_t publishTimeMs,
                     int64_t writerActiveMs) noexcept
    {
        std::atomic_ref<int32_t> (block->writerId).store (writerId, std::memory_order_relaxed);
        for (size_t i = 0; i < NumValues; ++i)
            std::atomic_ref<float> (block->values[i]).store (values[i], std::memory_order_relaxed);
        std::atomic_ref<int64_t> (block->publishTimeMs).store (publishTimeMs, std::memory_order_relaxed);
        std::atomic_ref<int64_t> (block->writerActiveMs).store (writerActiveMs, std::memory_order_relaxed);
        return std::atomic_ref<int32_t> (block->version).fetch_add (1, std::memory_order_acq_rel) + 1;
    }

    // A copy taken at version v, or nothing when the block moved while it was read. Writers of
    // different instances do not exclude one another, so one unchanged version is not proof
    // enough: the copy is taken twice and must agree.
    std::optional<Snapshot> readConsistent (int32_t v) const noexcept
    {
        const auto first = copy (v);
        if (loadVersion() != v)
            return std::nullopt;
        const auto second = copy (v);
        if (loadVersion() != v || ! (first == second))
            return std::nullopt;
        return first;
    }

private:
    Snapshot copy (int32_t v) const noexcept
    {
        Snapshot s;
        s.version = v;
        for (size_t i = 0; i < NumValues; ++i)
            s.values[i] = std::atomic_ref<float> (block->values[i]).load (std::memory_order_relaxed);
        s.writerId = std::atomic_ref<int32_t> (block->writerId).load (std::memory_order_relaxed);
        s.writerActiveMs = std::atomic_ref<int64_t> (block->writerActiveMs).load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        return s;
    }

    Layout* block;
};
} // namespace kestrova::common
