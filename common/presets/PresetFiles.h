#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace kestrova::common::presets
{
// A preset is <folder>/<name>.preset: an XML element "PARAMETERS" with one attribute per preset
// parameter ID holding the parameter's normalised value. Everything here runs on the message
// thread and shows nothing, so it can be driven without a display.

inline constexpr const char* fileExtension = ".preset";
inline constexpr const char* rootTag = "PARAMETERS";

// Larger files are not read: a preset of ours is a few hundred bytes.
inline constexpr juce::int64 maxPresetFileBytes = 64 * 1024;

// <documents>/<folderStem>, or nothing when the Documents folder is not known (an empty path):
// presets are then unavailable rather than kept relative to the working directory.
std::optional<juce::File> presetsFolder (const juce::File& documentsFolder, juce::StringRef folderStem);

// <folder>/<name>.preset
juce::File presetFile (const juce::File& folder, const juce::String& name);

struct PresetEntry
{
    int itemId;        // menu item ID: 2 for the first file, 3 for the next, ...
    juce::String name; // file name without the extension; never empty
};

// The "*.preset" files directly in the folder, by name without regard to case (the folder listing
// comes back in no particular order here). Every file takes an item ID, but one named just
// ".preset" has no name and is left out, leaving a gap in the IDs.
std::vector<PresetEntry> listPresets (const juce::File& folder);

// The file text the framework writes for a ValueTree "PARAMETERS" holding each listed parameter
// that exists, in list order, as a double.
juce::String presetText (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids);

// Writes presetText into the file, replacing it whole (through a temporary file beside it).
bool writePreset (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids, const juce::File& file);

// The root element of a preset file, or null when it is not a regular file, holds more than
// maxPresetFileBytes (whatever size it reports), nests deeper than a preset can or is no XML.
// Whatever the root is called.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

// Sets each listed parameter that the element carries as an attribute and the tree has, as if the
// user had moved its control. A value is read as its leading number (text without one reads as
// 0); one that is not finite is skipped, the others are clamped to 0..1. Returns how many were set.
int applyPreset (const juce::XmlElement& preset, juce::AudioProcessorValueTreeState& parameters,
                 const juce::StringArray& ids);

// Sets each listed parameter that exists to its default.
void applyDefaults (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids);
} // namespace kestrova::common::presets
