#pragma once

#include "tools/host/Scenario.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::host
{
// VST3 parameter IDs of JUCE plug-ins are the hash of the string ID (top bit cleared); the host
// finds a parameter by the ID the plug-in declares through it.
juce::String vst3ParamIdFor (const juce::String& stringId);

// Sets a loaded plug-in's parameters (call on the message thread, before preparing, so that the
// plug-in sees them at once). Returns "id=text" as the plug-in reads each one back; throws
// std::runtime_error naming the plug-in's parameters when an ID is unknown.
juce::StringArray applyParameters (juce::AudioPluginInstance& plugin, const juce::String& pluginName,
                                   const std::vector<ParameterSetting>& settings);

// Every parameter's current value, keyed by its parameter ID (for JUCE plug-ins the VST3 id, see
// vst3ParamIdFor): { "name", "value" (normalised 0..1), "text" }. Call on the message thread.
juce::var parameterValues (juce::AudioPluginInstance& plugin);
} // namespace kestrova::host
