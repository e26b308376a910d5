/*
 * Sets up the edition receiver's look on the shared edition base. It registers four knob styles
 * and the threshold fader, loads the two sync pictures, and chooses each toggle's picture from the
 * button's name and state.
 */
#include "receiver_edition/CustomLookAndFeel.h"

#include "common/gui/FrameRules.h"
#include "common/layout/ColumnRules.h"

namespace kestrova::receiver_edition
{
namespace frames = common::gui::frames;

CustomLookAndFeel::CustomLookAndFeel (common::gui::ResourceLookup lookup)
    : EditionLookAndFeel (lookup, {}),
      syncOnImage (addImage ("SyncButtonON_png")),
      syncActiveImage (addImage ("SyncButtonACT_png"))
{
    addKnob ("BigKnob", mediumKnobFrames, frames::knobFrame);
    addKnob ("SmallKnob", smallKnobFrames, frames::knobFrame);
    // "CarveKnob" uses the same small strip and frame rule as "SmallKnob".
    addKnob ("CarveKnob", smallKnobFrames, frames::knobFrame);
    // Only "ReceiveKnob" uses the detent frame rule.
    addKnob ("ReceiveKnob", smallKnobFrames, frames::detentKnobFrame);
    setFader ({ "Threshold", &gateKnobFrames, proportionFaderFrame, layout::editionFaderColumnWidth });
}

CustomLookAndFeel::ToggleLook CustomLookAndFeel::toggleLook (const juce::ToggleButton& button)
{
    const bool on = button.getToggleState();
    const auto area = button.getLocalBounds();
    // A sync button that is on shows the joined picture when kSyncJoinedProperty is set, and the
    // active picture otherwise. A sync button that is off falls through to the plain button
    // picture.
    if (button.getName() == "SyncButton" && on)
        return { boolProperty (button, kSyncJoinedProperty) ? &syncOnImage : &syncActiveImage, area };
    if (button.getName() == "MeterSwitch")
        return { &switchImage (on), area };
    return { &buttonImage (on), area };
}
} // namespace kestrova::receiver_edition
