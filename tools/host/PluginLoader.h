#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova::host
{
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Loads the first plug-in class of a VST3 bundle. Must run on the message thread. A missing
// path, a folder that is not a bundle, a binary that does not load or a factory without an audio
// effect all come back as a failed Result with a readable message; nothing is thrown.
juce::Result loadVst3Bundle (const juce::File& bundle, double sampleRate, int blockSize, LoadedPlugin& out);

// The .vst3 bundle folder that holds a plug-in binary (Contents/<arch>/Name.so), or the path
// itself when it is not inside one.
juce::File bundleForPath (const juce::File& path);
} // namespace kestrova::host
