#pragma once

#include "common/gui/EditionLookAndFeel.h"

namespace kestrova::send_edition
{
// The edition send's look: "BigKnob" and "SmallKnob" strips, "SendKnob" on its four detents, the
// "Gate" fader (frame from its dB value) in a 36-pixel column, switches told by "Switch" in their
// name with "DirectionSwitch" shown inverted; no compact combo boxes.
class CustomLookAndFeel : public common::gui::EditionLookAndFeel
{
public:
    explicit CustomLookAndFeel (common::gui::ResourceLookup lookup);

private:
    ToggleLook toggleLook (const juce::ToggleButton& button) override;
};
} // namespace kestrova::send_edition
