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

// A window read: with the whole ring inside the window (the worst case) and with the usual
// window of a few blocks around the reader's position near the head.
void readSlotWindow (benchmark::State& state, int64_t readerBlock, int64_t tolerance, int64_t lookahead)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    fillRing (slot, 0);
    SlotCursor cursor;
    float out[2] {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readBusSlotWindow (slot, readerBlock * 512, tolerance, lookahead, out, cursor));
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK_CAPTURE (readSlotWindow, fullRingInWindow, 128, 1000000, 0);
BENCHMARK_CAPTURE (readSlotWindow, typicalWindow, 250, 768, 4800);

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
