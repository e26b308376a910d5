#pragma once

#include "tools/artwork/ArtworkPlan.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// One page per bundle that shows every resource it embeds, labelled, for people to look at.

namespace kestrova::artwork
{

struct SheetEntry
{
    const ResourceSet* set;
    std::vector<juce::Image> thumbnails;   // one per frame, or the single picture at its shown size
};

// A frame's thumbnail (the picture fitted into a small cell) or, for a single picture, the picture
// at the size it is shown at.
juce::Image makeThumbnail (const ResourceSet& set, const juce::Image& picture);

// The sheet opens with the preview of the whole window.
juce::Image drawContactSheet (const char* bundleName, const juce::Image& preview, const std::vector<SheetEntry>& entries);

} // namespace kestrova::artwork
