#include "common/dsp/LookaheadDelayLine.h"

#include <algorithm>
#include <limits>

namespace kestrova::common
{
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
        for (int j = 0; j < numSamples; ++j)
        {
            line[w] = x[j];
            auto r = w - delaySamples;
            if (r < 0)
                r += bufferLength;
            x[j] = line[r];
            if (++w == bufferLength)
                w = 0;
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
