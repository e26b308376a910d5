#pragma once

#include "common/gui/FilmStripLookAndFeel.h"

namespace kestrova::common::gui
{
// What both edition look-and-feels draw with: the medium, small and gate-knob strips (129 frames
// each) and the button and switch pictures.
class EditionLookAndFeel : public FilmStripLookAndFeel
{
protected:
    EditionLookAndFeel (ResourceLookup lookup, Style style);

    ResourceImage& buttonImage (bool on) { return on ? buttonOnImage : buttonOffImage; }
    ResourceImage& switchImage (bool on) { return on ? switchOnImage : switchOffImage; }

    FilmStrip& mediumKnobFrames;
    FilmStrip& smallKnobFrames;
    FilmStrip& gateKnobFrames;
    ResourceImage& buttonOnImage;
    ResourceImage& buttonOffImage;
    ResourceImage& switchOnImage;
    ResourceImage& switchOffImage;
};
} // namespace kestrova::common::gui
