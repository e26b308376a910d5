#pragma once

#include "tools/artwork/ArtworkPlan.h"

#include <juce_graphics/juce_graphics.h>

#include <map>

// Turns one frame of a planned resource into an image at its pixel size.

namespace kestrova::artwork
{

class PictureRenderer
{
public:
    explicit PictureRenderer (Bundle bundle);

    // Draws everything that prints text (faces, scales, backgrounds) once, on the calling thread;
    // call it before frames are rendered from several threads.
    void prepare();

    // Thread-safe after prepare(): frames only draw paths over the prepared pictures.
    juce::Image render (const ResourceSet& set, int frame) const;

private:
    Bundle bundle;
    std::map<const ResourceSet*, juce::Image> prepared;

    juce::Image renderFresh (const ResourceSet& set, int frame) const;
};

// Where the first-generation look-and-feel draws the threshold fader's pictures inside the slider
// area it is given: the frame 255 high from the area's top, centred on its middle; the scale
// 33 lower, 186 high and 1.33 times as wide as its picture's aspect gives at 255 high, a little
// left of the middle.
struct ThresholdFaderPlacement
{
    juce::Rectangle<float> frame, scale;
};
ThresholdFaderPlacement placeThresholdFader (juce::Rectangle<int> sliderArea);

} // namespace kestrova::artwork
