/*
 * Builds the knob strips and button and switch pictures both editions draw with; each comes from
 * the base's addStrip or addImage, which owns it, so these member references stay valid for the
 * look-and-feel's life.
 */
#include "common/gui/EditionLookAndFeel.h"

namespace kestrova::common::gui
{
EditionLookAndFeel::EditionLookAndFeel (ResourceLookup lookup, Style style)
    : FilmStripLookAndFeel (lookup, style),
      mediumKnobFrames (addStrip ("mediumKnob_", 5, 129)),
      smallKnobFrames (addStrip ("smallKnob_", 5, 129)),
      gateKnobFrames (addStrip ("GATE_knob_", 5, 129)),
      buttonOnImage (addImage ("ButtonON_png")),
      buttonOffImage (addImage ("ButtonOFF_png")),
      switchOnImage (addImage ("SwitchONTWO_png")),
      switchOffImage (addImage ("SwitchOFF_png"))
{
}
} // namespace kestrova::common::gui
