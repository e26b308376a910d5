#pragma once

#include "common/gui/ResourceImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova::common::gui
{
// A meter that shows one frame of a film strip stretched over its whole bounds, repainting only
// when the frame changes. Its frames are decoded lazily, one at a time as they are first shown.
class FilmStripMeter : public juce::Component
{
public:
    FilmStripMeter (ResourceLookup lookup, FilmStrip strip, int initialFrame);

    // Makes sure the frame is decoded if it can be; a missing one is looked up again next time.
    void loadFrame (int frame);

    int getCurrentFrame() const noexcept { return currentFrame; }
    juce::StringArray getResourceNames() const { return frames.resourceNames(); }

protected:
    // Shows the frame: true when it changed and a repaint was asked for.
    bool showFrame (int frame);
    void drawCurrentFrame (juce::Graphics& g);

private:
    ResourceLookup lookup;
    FilmStrip frames;
    int currentFrame;
};
} // namespace kestrova::common::gui
