#pragma once

// Counts what the audio thread must never do: every operator new, and every pthread mutex lock,
// made by the calling thread while a ScopedAudioThreadCounting is alive. Linking this library
// replaces the global allocator of the test executable, so each user is an executable of its own.

namespace kestrova::testing
{
struct AudioThreadCounts
{
    int allocations = 0;
    int locks = 0; // always 0 under ThreadSanitizer, which owns the mutex functions
};

class ScopedAudioThreadCounting
{
public:
    ScopedAudioThreadCounting();
    ~ScopedAudioThreadCounting();

    ScopedAudioThreadCounting (const ScopedAudioThreadCounting&) = delete;
    ScopedAudioThreadCounting& operator= (const ScopedAudioThreadCounting&) = delete;

    // What this thread did since the scope began.
    AudioThreadCounts counts() const;
};

// The counts of one call.
template <typename Fn>
AudioThreadCounts countDuring (Fn&& fn)
{
    ScopedAudioThreadCounting scope;
    fn();
    return scope.counts();
}
} // namespace kestrova::testing
