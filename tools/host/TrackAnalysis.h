#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace kestrova::host
{
// What the host rendered for one track, as the analysis sees it.
struct RenderedTrack
{
    juce::String name;
    const juce::AudioBuffer<float>* input = nullptr;
    const juce::AudioBuffer<float>* output = nullptr;
    int latency = 0; // output sample n belongs to input sample n - latency
};

// Per window of windowSamples (on the input's timeline): peak level of the input or of the
// latency-aligned output in dBFS, or the output's gain over the input in dB (RMS ratio).
enum class Measure { inputDb, outputDb, gainDb };
std::vector<double> measureWindows (const RenderedTrack& track, Measure measure, int windowSamples, double floorDb = -120.0);

// Sums the tracks as a host with delay compensation would: every track is delayed to the
// largest latency, and that common latency is then taken off so the mix lines up with the inputs.
juce::AudioBuffer<float> mixCompensated (const std::vector<RenderedTrack>& tracks, int numChannels);
} // namespace kestrova::host
