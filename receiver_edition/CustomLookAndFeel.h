#pragma once

#include "common/gui/EditionLookAndFeel.h"

namespace kestrova::receiver_edition
{
// The edition receiver's look: "BigKnob" on the medium strip, "SmallKnob" and "CarveKnob" on the
// small one, "ReceiveKnob" on its four detents, the "Threshold" fader in a 36-pixel column,
// "SyncButton" (on: joined or active, from "psyncJoined") and "MeterSwitch" pictures, compact combo
// boxes through "qzCompactCombo".
class CustomLookAndFeel : public common::gui::EditionLookAndFeel
{
public:
    explicit CustomLookAndFeel (common::gui::ResourceLookup lookup);

private:
    ToggleLook toggleLook (const juce::ToggleButton& button) override;

    common::gui::ResourceImage& syncOnImage;
    common::gui::ResourceImage& syncActiveImage;
};
} // namespace kestrova::receiver_edition
