#pragma once

#include "common/gui/FilmStripLookAndFeel.h"

namespace kestrova::send
{
// The first-generation send's look: the "Gate" fader (frame from its dB value) in a 40-pixel column
// and every toggle button as a send button; rotary sliders, combo boxes and popup menus keep the
// framework's drawing.
class CustomLookAndFeel : public common::gui::FilmStripLookAndFeel
{
public:
    explicit CustomLookAndFeel (common::gui::ResourceLookup lookup);

private:
    ToggleLook toggleLook (const juce::ToggleButton& button) override;

    common::gui::FilmStrip& gateKnobFrames;
    common::gui::ResourceImage& sendOnImage;
    common::gui::ResourceImage& sendOffImage;
};
} // namespace kestrova::send
