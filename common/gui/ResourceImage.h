#pragma once

#include "common/gui/ResourceLookup.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace kestrova::common::gui
{
// One embedded picture, decoded on first use and kept. A picture that is missing or does not decode
// is looked up again at the next use; nothing is reported.
class ResourceImage
{
public:
    explicit ResourceImage (juce::String resourceName) : name (std::move (resourceName)) {}

    // The decoded picture, or nullptr when it is missing or undecodable for now.
    const juce::Image* get (ResourceLookup lookup);

    const juce::String& getResourceName() const noexcept { return name; }

private:
    juce::String name;
    std::unique_ptr<juce::Image> image;
};

// The frames of a film strip: frame n is the resource prefix + (n + firstNumber) written with
// `digits` zero-padded digits + "_png". Each frame is decoded the first time it is shown.
class FilmStrip
{
public:
    FilmStrip (juce::String prefix, int digits, int numFrames, int firstNumber = 0);

    int getNumFrames() const noexcept { return static_cast<int> (slots.size()); }
    juce::String resourceName (int frame) const;
    juce::StringArray resourceNames() const;

    // Makes sure frame n is decoded if it can be; does nothing for a frame outside the strip.
    void loadFrame (int frame, ResourceLookup lookup);

    // Frame n decoded (loaded on demand), or nullptr when it is outside the strip, missing or
    // undecodable.
    const juce::Image* frame (int frame, ResourceLookup lookup);

private:
    juce::String prefix;
    int digits;
    int firstNumber;
    std::vector<std::unique_ptr<juce::Image>> slots;
};

// Decodes one resource with the framework's image formats: nullptr when the lookup does not find it,
// otherwise the result, which may be an invalid image.
std::unique_ptr<juce::Image> decodeResource (const juce::String& name, ResourceLookup lookup);
} // namespace kestrova::common::gui
