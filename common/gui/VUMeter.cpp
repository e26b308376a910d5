/*
 * Shows a gain reduction as one of 86 needle frames, painted over a solid background because the
 * meter claims to be opaque.
 */
#include "common/gui/VUMeter.h"

#include "common/gui/FrameRules.h"

namespace kestrova::common::gui
{
VUMeter::VUMeter (ResourceLookup lookup) : FilmStripMeter (lookup, FilmStrip ("vu_", 4, 86), frames::kVuLastFrame)
{
    setOpaque (true);
}

bool VUMeter::setLevel (float gainReductionDb) { return showFrame (frames::vuFrame (gainReductionDb)); }

void VUMeter::paint (juce::Graphics& g)
{
    // An opaque component must cover every pixel it owns, so the background is filled before the
    // frame is drawn over it.
    g.fillAll (backgroundColour);
    drawCurrentFrame (g);
}
} // namespace kestrova::common::gui
