/*
 * Sets up the first-generation send's film-strip look: a style with full menus and combo boxes,
 * the gate fader strip, and the two send-button pictures that toggleLook chooses between by each
 * button's state.
 */
#include "send/CustomLookAndFeel.h"

#include "common/layout/ColumnRules.h"

namespace kestrova::send
{
namespace
{
common::gui::FilmStripLookAndFeel::Style sendStyle()
{
    common::gui::FilmStripLookAndFeel::Style style;
    style.flatMenus = false;
    style.compactCombos = false;
    return style;
}
} // namespace

CustomLookAndFeel::CustomLookAndFeel (common::gui::ResourceLookup lookup)
    : FilmStripLookAndFeel (lookup, sendStyle()),
      gateKnobFrames (addStrip ("GATE_knob_", 5, 129)),
      sendOnImage (addImage ("sendButtonOnv2_png")),
      sendOffImage (addImage ("sendButtonOffv2_png"))
{
    setFader ({ "Gate", &gateKnobFrames, gateFaderFrame, layout::sendFaderColumnWidth });
}

CustomLookAndFeel::ToggleLook CustomLookAndFeel::toggleLook (const juce::ToggleButton& button)
{
    // Every toggle button is drawn over its whole bounds: the on picture when toggled on, the off
    // picture otherwise.
    return { button.getToggleState() ? &sendOnImage : &sendOffImage, button.getLocalBounds() };
}
} // namespace kestrova::send
