#include "common/dsp/LookaheadDelayLine.h"

#include <algorithm>
#include <limits>

namespace kestrova::common
{
namespace
{
// The ring index is int32; a delay beyond that cannot come from the latency rules.
constexpr int64_t kLargestDelay = std::numeric_limits<int32_t>::max() - 1;

int clampDelay (int64_t delay) noexcept
{
    return static_cast<int> (std::clamp<int64_t> (delay, 0, kLargestDelay));
}

// Sample by sample, slot i takes x[i] and x[i] takes what slot i + 1 held, the input of
// delaySamples earlier: slot i + 1 is read before it is written, so in a stretch that does not
// wrap the ring this is one pass that vectorises.
void shiftThrough (float* __restrict slots, float* __restrict x, int m) noexcept
{
    for (int i = 0; i < m; ++i)
    {
        const float older = slots[i + 1];
        slots[i] = x[i];
        x[i] = older;
    }
}
} // namespace

void LookaheadDelayLine::prepare (int64_t delayInSamples, int64_t maxDelayInSamples)
{
    const auto delay = clampDelay (delayInSamples);
    stride = std::max (delay, clampDelay (maxDelayInSamples)) + 1;

    const auto needed = static_cast<size_t> (kChannels) * static_cast<size_t> (stride);
    if (ring.size() != needed)
    {
        ring.assign (needed, 0.0f);
        ring.shrink_to_fit();
    }

    takenRequest = delay;
    requestedDelay.store (delay, std::memory_order_release);
    takeDelay (delay);
}

void LookaheadDelayLine::setDelay (int64_t delayInSamples) noexcept
{
    requestedDelay.store (clampDelay (delayInSamples), std::memory_order_release);
}

void LookaheadDelayLine::takeDelay (int delay) noexcept
{
    delaySamples = delay;
    bufferLength = delay + 1;
    writePosition = 0;
    if (! ring.empty())
        for (int c = 0; c < kChannels; ++c)
            std::fill_n (ring.data() + static_cast<size_t> (c) * static_cast<size_t> (stride), bufferLength, 0.0f);
    appliedDelay.store (delay, std::memory_order_relaxed);
}

void LookaheadDelayLine::process (float* const* channels, int numChannels, int numSamples,
                                  int channelLimit) noexcept
{
    // A new length is taken once per request; one beyond the prepared size gets what fits.
    const auto requested = requestedDelay.load (std::memory_order_acquire);
    if (requested != takenRequest)
    {
        takenRequest = requested;
        const auto delay = std::min (requested, stride - 1);
        if (delay != delaySamples)
            takeDelay (delay);
    }

    if (delaySamples <= 0 || numSamples <= 0 || channels == nullptr)
        return;

    const auto ringChannels = ring.empty() ? 0 : kChannels;
    const auto n = std::min ({ numChannels, channelLimit, ringChannels });

    for (int c = 0; c < n; ++c)
    {
        auto* x = channels[c];
        if (x == nullptr)
            continue;
        auto* line = ring.data() + static_cast<size_t> (c) * static_cast<size_t> (stride);
        auto w = writePosition;
        for (int j = 0; j < numSamples;)
        {
            if (w == bufferLength - 1)
            {
                // The last slot: the read position wraps to the start.
                line[w] = x[j];
                x[j] = line[0];
                w = 0;
                ++j;
                continue;
            }
            const int m = std::min (numSamples - j, bufferLength - 1 - w);
            shiftThrough (line + w, x + j, m);
            w += m;
            j += m;
        }
    }

    writePosition = static_cast<int> ((static_cast<int64_t> (writePosition) + numSamples) % bufferLength);
}

void LookaheadDelayLine::release()
{
    std::vector<float>().swap (ring);
    stride = 1;
    takenRequest = 0;
    requestedDelay.store (0, std::memory_order_release);
    takeDelay (0);
}
} // namespace kestrova::common
