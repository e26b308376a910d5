/*
 * Measures rendered tracks in fixed windows and mixes them with their latencies removed.
 * measureWindows steps through the input in whole windows and reads each output window shifted by
 * the track's latency, so input and output compare the same audio. mixCompensated sums every
 * track, each read latency samples later, into a buffer as long as the longest output.
 */
#include "tools/host/TrackAnalysis.h"

#include <cmath>

namespace kestrova::host
{
namespace
{
double toDb (double linear, double floorDb)
{
    // Zero levels and anything below the floor give floorDb: 0.001 is -60 dB, so with a -60 floor,
    // 0.0005 also reads -60.
    return linear > 0.0 ? std::max (floorDb, 20.0 * std::log10 (linear)) : floorDb;
}

// RMS and peak of one window, taken across all channels.
struct WindowLevel
{
    double rms = 0.0, peak = 0.0;
};

WindowLevel levelOf (const juce::AudioBuffer<float>& b, juce::int64 start, int length)
{
    WindowLevel l;
    double sum = 0.0;
    int count = 0;

    for (int c = 0; c < b.getNumChannels(); ++c)
        for (juce::int64 i = start; i < start + length; ++i)
        {
            // Samples outside the buffer count as silence, so a window shifted past the end still
            // averages over its full length.
            const double x = (i >= 0 && i < b.getNumSamples()) ? b.getSample (c, (int) i) : 0.0;
            sum += x * x;
            l.peak = std::max (l.peak, std::abs (x));
            ++count;
        }

    l.rms = count > 0 ? std::sqrt (sum / count) : 0.0;
    return l;
}
} // namespace

std::vector<double> measureWindows (const RenderedTrack& t, Measure measure, int windowSamples, double floorDb)
{
    std::vector<double> values;
    const int n = t.input->getNumSamples();

    // A trailing partial window is dropped: 1000 samples in 480-sample windows give two values.
    for (int start = 0; start + windowSamples <= n; start += windowSamples)
    {
        const auto in = levelOf (*t.input, start, windowSamples);
        const auto out = levelOf (*t.output, start + t.latency, windowSamples);

        // gainDb is the ratio of output RMS to input RMS, and it reads 0 dB when the input window
        // is near silent.
        if (measure == Measure::inputDb)
            values.push_back (toDb (in.peak, floorDb));
        else if (measure == Measure::outputDb)
            values.push_back (toDb (out.peak, floorDb));
        else
            values.push_back (in.rms > 1e-9 ? toDb (out.rms / in.rms, floorDb) : 0.0);
    }

    return values;
}

juce::AudioBuffer<float> mixCompensated (const std::vector<RenderedTrack>& tracks, int numChannels)
{
    int length = 0, maxLatency = 0;

    for (auto& t : tracks)
    {
        length = std::max (length, t.output->getNumSamples());
        maxLatency = std::max (maxLatency, t.latency);
    }

    juce::AudioBuffer<float> mix (numChannels, length);
    mix.clear();

    for (auto& t : tracks)
    {
        // Output sample n sits at n + (maxLatency - latency) on the compensated timeline, and the
        // mix starts maxLatency samples in: so it lands at n - latency.
        for (int c = 0; c < numChannels; ++c)
        {
            // A track with fewer channels than the mix repeats its last channel, so a mono track
            // fills both sides of a stereo mix.
            const int srcChannel = std::min (c, t.output->getNumChannels() - 1);

            for (int i = 0; i < length; ++i)
            {
                const int src = i + t.latency;

                if (src < t.output->getNumSamples())
                    mix.addSample (c, i, t.output->getSample (srcChannel, src));
            }
        }
    }

    return mix;
}
} // namespace kestrova::host
