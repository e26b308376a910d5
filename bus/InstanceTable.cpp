/*
 * Keeps one plug-in instance's claim on a shared table of entries and reads the entries held by
 * other instances. notifyProcessed, on the audio thread, timestamps each block, splits blocks into
 * runs at pauses longer than kRunGapMs, and mirrors the result into the held entry. maintain, from
 * the timer, heartbeats the held entry, releases it after long idleness, or claims an entry once
 * audio has been processed. A claim takes a free entry by compare-exchange on its owner token, or
 * else the entry whose owner has been silent longest. The free functions scan other owners'
 * entries of one kind to judge lookahead matching between receivers and sends.
 */
#include "bus/InstanceTable.h"

#include "bus/SaturatingMath.h"
#include "platform/Clocks.h"
#include "platform/SystemRandom.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace kestrova::bus
{
namespace
{
// splitmix64: a small, well-mixed 64-bit generator, one per thread.
class ThreadRandom
{
public:
    // Seeds from system randomness; if that fails, mixes the tick counter with the thread id's
    // hash shifted left 17, so threads starting at the same tick are unlikely to share a seed.
    ThreadRandom() noexcept
    {
        uint64_t seed = 0;
        if (! platform::fillWithSystemRandom (&seed, sizeof (seed)))
            seed = static_cast<uint64_t> (platform::highResolutionTicks())
                   ^ (static_cast<uint64_t> (std::hash<std::thread::id>() (std::this_thread::get_id())) << 17);
        state = seed;
    }

    // Advances the state by a fixed increment and scrambles it with xor-shifts and multiplies, so
    // consecutive outputs differ even from a zero seed.
    uint64_t next() noexcept
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    uint64_t state = 0;
};

// Each shared field is read alone with relaxed order, so a group of fields read one after another
// need not come from the same moment.
int64_t load (int64_t& field) noexcept { return sharedField (field).load (std::memory_order_relaxed); }
int32_t load (int32_t& field) noexcept { return sharedField (field).load (std::memory_order_relaxed); }

// Negative values become 0 and values above kMaxLookaheadMs become kMaxLookaheadMs.
int32_t clampLookahead (int32_t ms) noexcept
{
    return std::clamp (ms, 0, kMaxLookaheadMs);
}

// An owner that has stopped processing still shows life through the heartbeats maintain writes.
int64_t lastSignOfLife (InstanceTableEntry& entry) noexcept
{
    return std::max (load (entry.lastProcessMs), load (entry.lastHeartbeatMs));
}

/** An owner whose last sign of life is older than this is gone: its entry may be taken over. */
int64_t silentBefore (int64_t now) noexcept
{
    // Saturating, so a clock near the type's minimum cannot wrap; with now = 100000 the limit is
    // 40000.
    return saturatingSubtract (now, kTakeoverSilenceMs);
}

/** Calls visit (entry) for every owned entry of the given kind other than the client's own, except
    those of silent owners: a process killed without releasing its entry would otherwise count for
    as long as the others' runs last, which in a host that processes while stopped is forever. */
template <typename Visit>
void forEachOtherEntryOfKind (const InstanceTableClient& client, int32_t wantedKind, Visit&& visit)
{
    const int own = client.heldEntryIndex();
    const int64_t limit = silentBefore (wallClockMs());
    for (int i = 0; i < kInstanceTableEntries; ++i)
    {
        auto& entry = client.entries[i];
        // Free entries carry token 0 and are skipped, as is the client's own entry.
        if (i != own && load (entry.ownerToken) != 0 && load (entry.kind) == wantedKind && lastSignOfLife (entry) >= limit)
            visit (entry);
    }
}
} // namespace

int64_t wallClockMs() noexcept
{
    return platform::wallClockMs();
}

int64_t drawInstanceToken (const void* instanceAddress) noexcept
{
    thread_local ThreadRandom random;
    const uint64_t address = reinterpret_cast<uintptr_t> (instanceAddress);
    // Zero marks a free entry, so a zero token is mapped to 1 to stay distinguishable from free.
    const uint64_t token = random.next() ^ static_cast<uint64_t> (wallClockMs()) ^ (address * 0x9E3779B97F4A7C15ull);
    return token == 0 ? 1 : static_cast<int64_t> (token);
}

InstanceTableClient::~InstanceTableClient()
{
    release();
}

int InstanceTableClient::heldEntryIndex() const noexcept
{
    // An entry counts as held only while it still carries this instance's token, so after another
    // instance takes it over, this returns −1.
    const int index = entryIndex.load();
    return entries != nullptr && index >= 0 && index < kInstanceTableEntries
                   && load (entries[index].ownerToken) == instanceToken
               ? index
               : -1;
}

void InstanceTableClient::configure (InstanceTableEntry* tableEntries, int32_t instanceKind, int32_t lookahead) noexcept
{
    // Any entry in the previous table is given back before switching; the token is drawn only once
    // and kept across calls.
    if (heldEntryIndex() >= 0)
        release();

    entryIndex.store (-1);
    entries = tableEntries;
    kind = instanceKind;
    lookaheadMs.store (clampLookahead (lookahead));

    if (instanceToken == 0)
        instanceToken = drawInstanceToken (this);
}

void InstanceTableClient::notifyProcessed() noexcept
{
    const int64_t now = wallClockMs();
    const int64_t previous = previousBlockMs.load (std::memory_order_relaxed);
    // The first block always starts a run; with previous 10000, a block at 10200 continues the run
    // and one at 10300 starts a new one.
    const bool newRun = ! (previous != 0 && now - previous <= kRunGapMs);

    previousBlockMs.store (now, std::memory_order_relaxed);
    if (newRun)
        runStartMs.store (now, std::memory_order_relaxed);
    lastProcessMs.store (now, std::memory_order_relaxed);

    // The local fields are written first so that claim can copy them into an entry claimed later.
    if (const int held = heldEntryIndex(); held >= 0)
    {
        auto& entry = entries[held];
        if (newRun)
            sharedField (entry.runStartMs).store (now, std::memory_order_relaxed);
        sharedField (entry.lastProcessMs).store (now, std::memory_order_relaxed);
    }
}

void InstanceTableClient::maintain() noexcept
{
    if (entries == nullptr)
        return;

    const int64_t now = wallClockMs();
    const int64_t lastProcess = lastProcessMs.load (std::memory_order_relaxed);
    const int64_t idleLimit = kind == kSendInstance ? kSendIdleReleaseMs : kReceiverIdleReleaseMs;
    // With a send's 600000 ms limit, a send last processing 600001 ms ago counts as idle.
    const bool idle = now - lastProcess > idleLimit;

    if (const int held = heldEntryIndex(); held >= 0)
    {
        // The heartbeat keeps other instances from treating this entry as silent and taking it
        // over.
        if (lastProcess == 0 || ! idle)
            sharedField (entries[held].lastHeartbeatMs).store (now, std::memory_order_relaxed);
        else
            release();
        return;
    }

    // An entry is claimed only once audio has been processed, and again when it resumes.
    if (lastProcess == 0 || idle)
        return;

    claim (now);
}

void InstanceTableClient::claim (int64_t now) noexcept
{
    // Free entries are preferred; a silent owner's entry is taken only when none is free.
    int index = claimFreeEntry();
    if (index < 0)
        index = takeOverSilentEntry (now);

    if (index < 0)
    {
        // Nothing was claimed; maintain tries again on its next call.
        retrying = true;
        return;
    }

    auto& entry = entries[index];
    // The token is already this instance's, so others may see these fields while they are filled;
    // the heartbeat is set to now so the entry never looks silent.
    sharedField (entry.kind).store (kind, std::memory_order_relaxed);
    sharedField (entry.lookaheadMs).store (lookaheadMs.load(), std::memory_order_relaxed);
    sharedField (entry.runStartMs).store (runStartMs.load (std::memory_order_relaxed), std::memory_order_relaxed);
    sharedField (entry.lastProcessMs).store (lastProcessMs.load (std::memory_order_relaxed), std::memory_order_relaxed);
    sharedField (entry.lastHeartbeatMs).store (now, std::memory_order_relaxed);
    entryIndex.exchange (index);
    retrying = false;
}

int InstanceTableClient::claimFreeEntry() noexcept
{
    for (int i = 0; i < kInstanceTableEntries; ++i)
    {
        int64_t free = 0;
        // Swaps only from 0, so of two racing claimants exactly one wins a given entry and the
        // other moves on.
        if (sharedField (entries[i].ownerToken).compare_exchange_strong (free, instanceToken))
            return i;
    }
    return -1;
}

// With all entries owned: the one silent the longest, for more than 60 s, lowest index on ties.
int InstanceTableClient::takeOverSilentEntry (int64_t now) noexcept
{
    const int64_t limit = silentBefore (now);

    for (;;)
    {
        int victim = -1;
        int64_t victimToken = 0;
        int64_t victimLastSign = 0;

        for (int i = 0; i < kInstanceTableEntries; ++i)
        {
            auto& entry = entries[i];
            const int64_t token = load (entry.ownerToken);
            if (token == 0)
                continue;

            const int64_t lastSign = lastSignOfLife (entry);
            // With limit 40000 and entries last seen at 30000 and 20000, the one at 20000 is
            // chosen.
            if (lastSign < limit && (victim < 0 || lastSign < victimLastSign))
            {
                victim = i;
                victimToken = token;
                victimLastSign = lastSign;
            }
        }

        if (victim < 0)
            return -1;

        // Fails when the owner or another claimant moved first: look again.
        if (sharedField (entries[victim].ownerToken).compare_exchange_strong (victimToken, instanceToken))
            return victim;
    }
}

void InstanceTableClient::setLookaheadMs (int32_t ms) noexcept
{
    const int32_t clamped = clampLookahead (ms);
    lookaheadMs.store (clamped);

    if (const int held = heldEntryIndex(); held >= 0)
        sharedField (entries[held].lookaheadMs).store (clamped, std::memory_order_relaxed);
}

void InstanceTableClient::release() noexcept
{
    if (const int held = heldEntryIndex(); held >= 0)
    {
        auto& entry = entries[held];
        // Fields are cleared while the entry is still owned; the token is handed back last, and
        // only if the entry still carries this instance's own token.
        sharedField (entry.lookaheadMs).exchange (0);
        sharedField (entry.runStartMs).exchange (0);
        sharedField (entry.lastProcessMs).exchange (0);
        sharedField (entry.kind).exchange (0);

        int64_t own = instanceToken;
        sharedField (entry.ownerToken).compare_exchange_strong (own, 0);
    }

    // Reset even when nothing was held, so a stale index never survives a release.
    entryIndex.exchange (-1);
}

bool runsOverlap (const InstanceTableClient& client, InstanceTableEntry& other) noexcept
{
    const int64_t otherStart = load (other.runStartMs);
    // Zero means the entry records no run; with slack, a run starting at 10400 overlaps one last
    // processed at 10000, since 10400 ≤ 10500.
    return otherStart != 0
           && otherStart <= saturatingAdd (client.lastProcessMs.load (std::memory_order_relaxed), kRunOverlapSlackMs)
           && client.runStartMs.load (std::memory_order_relaxed) <= saturatingAdd (load (other.lastProcessMs), kRunOverlapSlackMs);
}

bool isLookaheadMatched (const InstanceTableClient& client, int32_t lookahead, int32_t& matchedLookaheadMs) noexcept
{
    if (lookahead < 1)
        return true;

    if (client.heldEntryIndex() >= 0)
    {
        if (client.runStartMs.load (std::memory_order_relaxed) == 0)
            return false;

        bool seen = false;
        bool matched = true;
        forEachOtherEntryOfKind (client, kSendInstance, [&] (InstanceTableEntry& send) {
            if (! runsOverlap (client, send))
                return;
            seen = true;
            // Every overlapping send must carry at least the receiver's lookahead; one short send
            // spoils the verdict.
            if (load (send.lookaheadMs) < lookahead)
                matched = false;
        });

        if (seen)
        {
            // The verdict is stored so it can still be returned while no sends are visible.
            matchedLookaheadMs = matched ? lookahead : -1;
            return matched;
        }
    }

    // No send in sight: the verdict reached while sends were visible, for this same lookahead.
    return matchedLookaheadMs == lookahead;
}

std::optional<int32_t> followReceiverLookahead (const InstanceTableClient& client, bool processedRecently,
                                                int32_t currentLookaheadMs) noexcept
{
    // Followed only while the send receives no blocks, never while it is processing.
    if (processedRecently || client.heldEntryIndex() < 0)
        return std::nullopt;

    const int64_t runStart = client.runStartMs.load (std::memory_order_relaxed);
    if (runStart == 0)
        return std::nullopt;

    // With no overlapping receiver, largest stays 0, so after a long enough run alone the target
    // is 0.
    int32_t largest = 0;
    bool found = false;
    forEachOtherEntryOfKind (client, kReceiverInstance, [&] (InstanceTableEntry& receiver) {
        if (! runsOverlap (client, receiver))
            return;
        found = true;
        largest = std::max (largest, load (receiver.lookaheadMs));
    });

    // A short run alone says too little to drop the lookahead.
    if (! found && client.lastProcessMs.load (std::memory_order_relaxed) - runStart < kMinUnaccompaniedRunMs)
        return std::nullopt;

    // Receivers at 300 and 1200 ms give a target of 1000, the capped maximum.
    const int32_t target = std::min (largest, kMaxLookaheadMs);
    if (target == currentLookaheadMs)
        return std::nullopt;
    return target;
}

} // namespace kestrova::bus
