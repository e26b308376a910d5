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

// The size the first-generation threshold scale picture is shown at, as the look-and-feel places
// it (186 pixels high, 1.33 times the width the picture's aspect gives at 255 pixels high).
juce::Rectangle<float> thresholdScaleShownArea();

} // namespace kestrova::artwork
