#pragma once

#include "tools/host/SharedFileView.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kestrova::host
{
// Keeps several host processes on one timeline, block by block, in a fixed turn order: a 64-bit
// turn counter in a small memory-mapped file. Process `rank` takes its turn in block k when the
// counter reaches k * ranks + (its place in that block's order), runs its block and passes the
// turn on. Every process derives the same per-block order from the same seed, so a two-process
// render is as deterministic as a one-process one. The file must be new (or zero) for each run.
// A process that leaves without calling finish() (it failed) marks the file so that its peers
// stop at once instead of waiting for a turn that never comes.
class StepBarrier
{
public:
    StepBarrier (const juce::File& file, int rank, int ranks);
    ~StepBarrier();

    bool isValid() const noexcept { return counter != nullptr; }

    // Blocks until it is this rank's turn (the place within the block is given by the caller).
    // Returns false when a peer gave up or made no progress for timeoutMs.
    bool waitForTurn (std::int64_t block, int place, int timeoutMs);
    void passTurn();
    void finish() noexcept { finished = true; }

    int getRank() const noexcept { return rank; }
    int getRanks() const noexcept { return ranks; }

private:
    SharedFileView view;
    std::int64_t* counter = nullptr; // [0] turn counter, [1] non-zero once a process gave up
    int rank, ranks;
    bool finished = false;
};
} // namespace kestrova::host
