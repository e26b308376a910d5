/*
 * Gives each instance an identity, maps the generation's named segment and resolves the synced
 * parameters; while enabled, a timer runs updateActivity then poll. A parameter change publishes
 * every synced plain value, stamped with the time this instance last saw audio blocks advance. A
 * poll takes a newer version only as a consistent copy, and applies it only when it comes from
 * another writer, both sides were active within the window and every value is finite. The applying
 * flag stops the listener from republishing values that a poll is writing.
 */
#include "common/sync/ParametersSyncManager.h"

#include "bus/SaturatingMath.h"
#include "common/sync/PlainValue.h"

#include <cmath>

namespace kestrova::common
{
int32_t makeSyncWriterId (uint32_t ticksLow32, uint32_t creationNumber) noexcept
{
    // Multiplying by an odd constant is one-to-one modulo 2^32, so two managers created at the
    // same tick count still get different identities from their creation numbers.
    const auto id = (ticksLow32 * 0x85EBCA77u) ^ (creationNumber * 0x9E3779B1u);
    return static_cast<int32_t> (id == 0 ? 1u : id);
}

namespace
{
// Each template size gets its own counter, so the two generations number their managers
// separately.
template <size_t N>
std::atomic<uint32_t>& managersCreated()
{
    // One count per generation (and so per module): each plug-in builds only its own.
    static std::atomic<uint32_t> count { 0 };
    return count;
}
} // namespace

template <size_t N>
ParametersSyncManager<N>::ParametersSyncManager (juce::AudioProcessorValueTreeState& t, const ParamSyncLayout<N>& l,
                                                 Clock wallClockMs)
    : tree (t),
      layout (l),
      segment (l.segmentName, static_cast<int32_t> (sizeof (ParamSyncBlockLayout<N>))),
      clock (wallClockMs)
{
    // The first manager gets creation number 1.
    const auto n = managersCreated<N>().fetch_add (1) + 1;
    writerId = makeSyncWriterId (static_cast<uint32_t> (juce::Time::getHighResolutionTicks()), n);

    // An unmapped segment leaves no access, no parameters and no timer: setEnabled then only adds
    // listeners, and publish and poll return early.
    if (segment.data == nullptr)
        return;
    access = ParamSyncBlockAccess<N> (segment.data);
    for (size_t i = 0; i < N; ++i)
        parameters[i] = tree.getParameter (layout.parameterIds[i]);
    // Starting from the current version keeps a block that is already there from being taken over
    // as new.
    lastVersion.store (access.loadVersion());
    timer = std::make_unique<TimerHelper> ([this]
                                           {
                                               updateActivity();
                                               poll();
                                           });
}

template <size_t N>
ParametersSyncManager<N>::~ParametersSyncManager()
{
    // The callback is cleared first, so no tick runs on a half-destroyed manager; the exchange
    // removes the listeners at most once.
    if (timer != nullptr)
        timer->clearCallbackAndStop();
    if (enabled.exchange (false))
        removeListeners();
    timer.reset();
}

template <size_t N>
void ParametersSyncManager<N>::setEnabled (bool on)
{
    if (enabled.load() == on)
        return;

    if (on)
    {
        // Activity restarts at 0, so publish and poll both wait until a block processed after
        // joining has been noticed.
        lastActiveMs.store (0);
        blocksAtCheck.store (blocksProcessed.load());
        syncJoined.store (false);
        if (access.isMapped())
            lastVersion.store (access.loadVersion());
        enabled.store (true);
        for (const auto* id : layout.parameterIds)
            tree.addParameterListener (id, this);
        if (timer != nullptr)
            timer->startTimer (kPollIntervalMs);
    }
    else
    {
        enabled.store (false);
        removeListeners();
        if (timer != nullptr)
            timer->stopTimer();
    }
}

template <size_t N>
void ParametersSyncManager<N>::removeListeners()
{
    for (const auto* id : layout.parameterIds)
        tree.removeParameterListener (id, this);
}

template <size_t N>
void ParametersSyncManager<N>::updateActivity()
{
    // Only a changed block count counts as activity. Example: the count was 120 at the last check
    // and is 124 now, so lastActiveMs becomes now; if it is still 124 at the next tick,
    // lastActiveMs keeps its old time.
    const auto blocks = blocksProcessed.load (std::memory_order_relaxed);
    if (blocks == blocksAtCheck.load (std::memory_order_relaxed))
        return;
    blocksAtCheck.store (blocks, std::memory_order_relaxed);
    lastActiveMs.store (now(), std::memory_order_relaxed);
    syncJoined.store (true, std::memory_order_relaxed);
}

template <size_t N>
void ParametersSyncManager<N>::parameterChanged (const juce::String&, float)
{
    // Only the synced parameters are listened to, so the excluded IDs never arrive here.
    if (enabled.load() && ! applying.load() && access.isMapped())
        publish();
}

template <size_t N>
void ParametersSyncManager<N>::publish()
{
    // Offline rendering neither publishes nor takes values.
    if (! access.isMapped() || nonRealtime.load())
        return;
    for (size_t i = 0; i < layout.requiredCount; ++i)
        if (parameters[i] == nullptr)
            return;

    updateActivity();
    const auto activeMs = lastActiveMs.load();
    // No audio seen since joining, so nothing is published.
    if (activeMs == 0)
        return;

    std::array<float, N> values {};
    for (size_t i = 0; i < N; ++i)
        values[i] = readPlainValue (parameters[i]);
    lastVersion.store (access.publish (writerId, values, now(), activeMs));
}

template <size_t N>
void ParametersSyncManager<N>::poll()
{
    if (! enabled.load() || ! access.isMapped() || nonRealtime.load())
        return;

    const auto v = access.loadVersion();
    if (v == lastVersion.load())
        return;
    const auto copy = access.readConsistent (v);
    if (! copy.has_value())
        return; // the next poll retries

    // Stored before the filters below, so a rejected block is not read again until a newer version
    // appears.
    lastVersion.store (v);

    const auto ownActiveMs = lastActiveMs.load();
    // The writer's time comes from another process: its distance saturates instead of wrapping.
    const auto apart = bus::saturatingSubtract (ownActiveMs, copy->writerActiveMs);
    if (copy->writerId == writerId || v == 0 || ownActiveMs == 0 || copy->writerActiveMs == 0
        || apart > kActivityWindowMs || apart < -kActivityWindowMs)
        return;

    // Values come from another process: a block with anything not finite is dropped whole.
    for (const auto value : copy->values)
        if (! std::isfinite (value))
            return;

    // Each applied value calls parameterChanged back, which must not publish; restoring the
    // previous flag keeps an outer apply in force.
    const auto wasApplying = applying.exchange (true);
    for (size_t i = 0; i < N; ++i)
    {
        if (auto* p = parameters[i])
        {
            const auto& range = p->getNormalisableRange();
            // Values are clamped to this instance's own range before they are applied.
            applyPlainValue (p, juce::jlimit (range.start, range.end, copy->values[i]));
        }
    }
    applying.store (wasApplying);
}

template class ParametersSyncManager<9>;
template class ParametersSyncManager<5>;
} // namespace kestrova::common
