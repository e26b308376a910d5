/*
 * Builds the edition send's look on the shared edition base: knob strips registered under the
 * names the controls carry, the gate fader, and toggle pictures chosen from each button's name and
 * state.
 */
#include "send_edition/CustomLookAndFeel.h"

#include "common/gui/FrameRules.h"
#include "common/layout/ColumnRules.h"

namespace kestrova::send_edition
{
namespace frames = common::gui::frames;

namespace
{
common::gui::FilmStripLookAndFeel::Style sendStyle()
{
    common::gui::FilmStripLookAndFeel::Style style;
    // Only compact combo boxes are switched off; every other style field keeps its default.
    style.compactCombos = false;
    return style;
}
} // namespace

CustomLookAndFeel::CustomLookAndFeel (common::gui::ResourceLookup lookup) : EditionLookAndFeel (lookup, sendStyle())
{
    addKnob ("BigKnob", mediumKnobFrames, frames::knobFrame);
    addKnob ("SmallKnob", smallKnobFrames, frames::knobFrame);
    // Uses the same small strip as SmallKnob, but with the detent frame rule.
    addKnob ("SendKnob", smallKnobFrames, frames::detentKnobFrame);
    setFader ({ "Gate", &gateKnobFrames, gateFaderFrame, layout::editionFaderColumnWidth });
}

CustomLookAndFeel::ToggleLook CustomLookAndFeel::toggleLook (const juce::ToggleButton& button)
{
    const bool on = button.getToggleState();
    const auto& name = button.getName();
    // The order switch reads the other way round: off is the picture's "on" end.
    if (name.contains ("Switch"))
        return { &switchImage (on != (name == "DirectionSwitch")), button.getLocalBounds() };
    return { &buttonImage (on), button.getLocalBounds() };
}
} // namespace kestrova::send_edition
