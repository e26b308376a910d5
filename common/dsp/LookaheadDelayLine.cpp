#include "common/dsp/LookaheadDelayLine.h"

#include <algorithm>
#include <limits>

namespace kestrova::common
{
namespace
{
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

void LookaheadDelayLine::prepare (int64_t delayInSamples)
{
    // The ring index is int32; a delay beyond that cannot come from the latency rules.
    const auto clamped = std::clamp<int64_t> (delayInSamples, 0, std::numeric_limits<int32_t>::max() - 1);
    delaySamples = static_cast<int> (clamped);
    bufferLength = delaySamples + 1;

    const auto needed = static_cast<size_t> (kChannels) * static_cast<size_t> (bufferLength);
    if (ring.size() != needed)
    {
        ring.assign (needed, 0.0f);
        ring.shrink_to_fit();
    }
    else
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
    }
    writePosition = 0;
}

void LookaheadDelayLine::process (float* const* channels, int numChannels, int numSamples,
                                  int channelLimit) noexcept
{
    if (delaySamples <= 0 || numSamples <= 0 || channels == nullptr)
        return;

    const auto ringChannels = ring.empty() ? 0 : kChannels;
    const auto n = std::min ({ numChannels, channelLimit, ringChannels });

    for (int c = 0; c < n; ++c)
    {
        auto* x = channels[c];
        if (x == nullptr)
            continue;
        auto* line = ring.data() + static_cast<size_t> (c) * static_cast<size_t> (bufferLength);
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
    delaySamples = 0;
    bufferLength = 1;
    writePosition = 0;
}
} // namespace kestrova::common
