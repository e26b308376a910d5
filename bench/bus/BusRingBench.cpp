// The bus's audio-thread costs: one send block (four slot writes) and one slot read with a full
// ring, in window mode (every entry inspected) and in fallback mode.

#include "bus/BusRing.h"
#include "platform/NamedSharedMemory.h"

#include <benchmark/benchmark.h>
#include <string>
#include <unistd.h>

using namespace kestrova::bus;

namespace
{
struct IsolatedBus
{
    IsolatedBus() { kestrova::platform::setSharedMemoryNamePrefix ("bench" + std::to_string (::getpid())); }
};

IsolatedBus isolated;

void fillRing (BusSlot& slot, int64_t firstPosition)
{
    const float peaks[2] = { 0.25f, 0.5f };
    for (int i = 0; i < kRingEntriesPerSlot; ++i)
        writeRingEntry (slot, firstPosition + i * 512, 512, peaks);
}

void publishOneBlock (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    const float peaks[2] = { 0.25f, 0.5f };
    int64_t position = 0;
    for (auto _ : state)
    {
        publishPeaks (connection, 1, position, 512, peaks);
        position += 512;
    }
}
BENCHMARK (publishOneBlock);

// The whole ring lies inside the reader's window: the worst case of a window read.
void readSlotWindowFullRing (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    fillRing (slot, 0);
    SlotCursor cursor;
    float out[2] {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readBusSlotWindow (slot, 128 * 512, 1000000, 0, out, cursor));
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (readSlotWindowFullRing);

// The usual case: a window of a few blocks around the reader's position near the head.
void readSlotWindowTypical (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    fillRing (slot, 0);
    SlotCursor cursor;
    float out[2] {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readBusSlotWindow (slot, 250 * 512, 768, 4800, out, cursor));
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (readSlotWindowTypical);

void readSlotFallback (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    fillRing (slot, 0);
    SlotCursor cursor;
    float out[2] {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readBusSlotWindow (slot, kUnknownPosition, 768, 0, out, cursor));
        cursor.repeatCount = 0;
    }
}
BENCHMARK (readSlotFallback);

// A receiver's whole step: four slots, each with a full ring.
void readSidechainFourFullSlots (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    for (int k = 0; k < kNumSlots; ++k)
        fillRing (*connection.slot (k), 0);
    for (auto& cursor : connection.cursors)
        cursor = {};
    connection.lookaheadSamples = 48000;
    const auto mask = receiverSlotMask (0);
    float out[2] {};
    for (auto _ : state)
    {
        readSidechainPeaks (connection, out, 2, mask, 128 * 512, 512);
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (readSidechainFourFullSlots);
} // namespace

BENCHMARK_MAIN();
