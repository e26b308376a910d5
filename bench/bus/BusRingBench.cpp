// The bus's audio-thread costs: one send block (four slot writes), slot reads with a full ring in
// window and in fallback mode, and a receiver's whole step.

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

// A window read of a full ring. Warm: the reader read it before and nothing changed, with the
// whole ring inside the window or the usual window near the head. Cold: a reader that never read
// it (after a prepare), which copies all 256 entries. Unordered: two sends with different
// timelines on one bus, so the reader scans its copy instead of sliding the window.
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

void readSlotWindowCold (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    fillRing (slot, 0);
    float out[2] {};
    for (auto _ : state)
    {
        connection.cursors[0].startCount = 0;
        connection.cursors[0].copied.invalidate();
        benchmark::DoNotOptimize (readBusSlotWindow (slot, 128 * 512, 1000000, 0, out, connection.cursors[0]));
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (readSlotWindowCold);

void readSlotWindowUnordered (benchmark::State& state)
{
    SharedAudioBusConnection connection;
    auto& slot = *connection.slot (0);
    const float peaks[2] = { 0.25f, 0.5f };
    for (int i = 0; i < kRingEntriesPerSlot; ++i)
        writeRingEntry (slot, (i % 2 == 0 ? 0 : 10000000) + i * 256, 512, peaks);
    SlotCursor cursor;
    float out[2] {};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (readBusSlotWindow (slot, 128 * 256, 768, 4800, out, cursor));
        benchmark::DoNotOptimize (out);
    }
}
BENCHMARK (readSlotWindowUnordered);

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

// A receiver's step as it runs with four sends playing forward, one per bus number: every block
// one new entry per slot, the reader with 100 ms of lookahead. The sends' writes are in the loop
// (pausing the timer costs more than the read): with read:0 they run alone, and the difference
// is the read.
void readSidechainFourLiveSlots (benchmark::State& state)
{
    const auto block = static_cast<int32_t> (state.range (0));
    const auto read = state.range (1) != 0;
    SharedAudioBusConnection sends, receiver;
    receiver.lookaheadSamples = 4800;
    const auto mask = receiverSlotMask (0);
    const float peaks[2] = { 0.25f, 0.5f };
    float out[2] {};
    int64_t position = 0;
    for (auto _ : state)
    {
        for (int bus = 0; bus < 4; ++bus)
            publishPeaks (sends, bus, position, block, peaks);
        if (read)
            readSidechainPeaks (receiver, out, 2, mask, position, block);
        benchmark::DoNotOptimize (out);
        position += block;
    }
}
BENCHMARK (readSidechainFourLiveSlots)->ArgNames ({ "block", "read" })->ArgsProduct ({ { 64, 512 }, { 0, 1 } });
} // namespace

BENCHMARK_MAIN();
