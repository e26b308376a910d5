#pragma once

#include "common/gui/FilmStripLookAndFeel.h"

namespace kestrova::receiver
{
// The first-generation receiver's look: "Amount", "Attack" and "Release" each on a strip of its own
// with a stepped frame rule, the "Threshold" fader over its scale picture, the selector's buttons
// (names containing "Receiver"), the sync switch (containing "Sync"), every other switch as a
// picture with its text below; combo boxes without an arrow area; rotary sliders of other names are
// not drawn.
class CustomLookAndFeel : public common::gui::FilmStripLookAndFeel
{
public:
    explicit CustomLookAndFeel (common::gui::ResourceLookup lookup);

private:
    ToggleLook toggleLook (const juce::ToggleButton& button) override;
    void drawFaderFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> area) override;

    common::gui::FilmStrip& amountFrames;
    common::gui::FilmStrip& attackFrames;
    common::gui::FilmStrip& releaseFrames;
    common::gui::FilmStrip& thresholdFrames;
    common::gui::ResourceImage& thresholdScaleImage;
    common::gui::ResourceImage& switchOnImage;
    common::gui::ResourceImage& switchOffImage;
    common::gui::ResourceImage& recOnImage;
    common::gui::ResourceImage& recOffImage;
    common::gui::ResourceImage& syncParamsOnImage;
    common::gui::ResourceImage& syncParamsOffImage;
    common::gui::ResourceImage& syncActiveImage;
};
} // namespace kestrova::receiver
