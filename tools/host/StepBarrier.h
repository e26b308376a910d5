#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kestrova::host
{
// Keeps several host processes on one timeline, block by block, in a fixed turn order: a 64-bit
// turn counter in a small memory-mapped file. Process `rank` takes its turn in block k when the
// counter reaches k * ranks + (its place in that block's order), runs its block and passes the
// turn on. Every process derives the same per-block order from the same seed, so a two-process
// render is as deterministic as a one-process one. The file must be new (or zero) for each run.
class StepBarrier
{
public:
    StepBarrier (const juce::File& file, int rank, int ranks);
    ~StepBarrier();

    bool isValid() const noexcept { return counter != nullptr; }

    // Blocks until it is this rank's turn (the place within the block is given by the caller).
    // Returns false when the peers made no progress for timeoutMs.
    bool waitForTurn (std::int64_t block, int place, int timeoutMs);
    void passTurn();

    int getRank() const noexcept { return rank; }
    int getRanks() const noexcept { return ranks; }

private:
    int fd = -1;
    void* mapping = nullptr;
    std::int64_t* counter = nullptr;
    int rank, ranks;
};
} // namespace kestrova::host
