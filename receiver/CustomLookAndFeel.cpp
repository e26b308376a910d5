#include "receiver/CustomLookAndFeel.h"

#include "common/gui/FrameRules.h"
#include "receiver/EditorLayout.h"

namespace kestrova::receiver
{
namespace frames = common::gui::frames;

namespace
{
common::gui::FilmStripLookAndFeel::Style receiverStyle()
{
    common::gui::FilmStripLookAndFeel::Style style;
    style.comboArrowArea = false;
    style.drawUnnamedKnobs = false;
    return style;
}

// The knobs show fewer positions than their strips have frames: 48, 99 and 195 steps.
int amountFrame (float position) { return frames::steppedKnobFrame (position, 47, 255); }
int attackFrame (float position) { return frames::steppedKnobFrame (position, 98, 127); }
int releaseFrame (float position) { return frames::steppedKnobFrame (position, 194, 127); }

// Fader and scale are drawn at a fixed height whatever rectangle the slider gives; the artwork is
// drawn for the same numbers.
constexpr int kFaderHeight = layout::thresholdFrameHeight;
constexpr int kScaleTop = layout::thresholdScaleTop;
constexpr int kScaleHeight = layout::thresholdScaleHeight;
} // namespace

CustomLookAndFeel::CustomLookAndFeel (common::gui::ResourceLookup lookup)
    : FilmStripLookAndFeel (lookup, receiverStyle()),
      // The first frame of the three knob strips is carried but never shown.
      amountFrames (addStrip ("amount_", 4, 256, 1)),
      attackFrames (addStrip ("attack_", 4, 128, 1)),
      releaseFrames (addStrip ("release_", 4, 128, 1)),
      thresholdFrames (addStrip ("threshold_", 4, 129)),
      thresholdScaleImage (addImage ("threshold_scale_png")),
      switchOnImage (addImage ("switchButtonOn_png")),
      switchOffImage (addImage ("switchButtonOff_png")),
      recOnImage (addImage ("recButtonOn_png")),
      recOffImage (addImage ("recButtonOff_png")),
      syncParamsOnImage (addImage ("SyncParamsOn_png")),
      syncParamsOffImage (addImage ("SyncParamsOff_png")),
      syncActiveImage (addImage ("SyncButtonACT_png"))
{
    addKnob ("Amount", amountFrames, amountFrame);
    addKnob ("Attack", attackFrames, attackFrame);
    addKnob ("Release", releaseFrames, releaseFrame);
    setFader ({ "Threshold", &thresholdFrames, proportionFaderFrame, 0 });
}

CustomLookAndFeel::ToggleLook CustomLookAndFeel::toggleLook (const juce::ToggleButton& button)
{
    const bool on = button.getToggleState();
    const auto& name = button.getName();
    if (name.contains ("Receiver"))
        return { on ? &recOnImage : &recOffImage, button.getLocalBounds() };
    if (name.contains ("Sync"))
    {
        auto* onImage = boolProperty (button, kSyncJoinedProperty) ? &syncParamsOnImage : &syncActiveImage;
        return { on ? onImage : &syncParamsOffImage, button.getLocalBounds() };
    }
    return { on ? &switchOnImage : &switchOffImage,
             { 0, 0, button.getWidth(), std::max (0, button.getHeight() - 20) },
             true };
}

void CustomLookAndFeel::drawFaderFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> area)
{
    const auto* scale = picture (thresholdScaleImage);
    if (scale == nullptr)
        return;

    // Both pictures scaled to the fader's height keep their width ratio; the scale is drawn first,
    // a third wider, so that the fader lies over it.
    const int cx = area.getX() + area.getWidth() / 2;
    const int scaleWidth = static_cast<int> (static_cast<float> (kFaderHeight) / static_cast<float> (scale->getHeight())
                                             * static_cast<float> (scale->getWidth()));
    const int faderWidth = static_cast<int> (static_cast<float> (kFaderHeight) / static_cast<float> (frame.getHeight())
                                             * static_cast<float> (frame.getWidth()));

    drawStretched (g, *scale,
                   { static_cast<int> (static_cast<double> (cx - scaleWidth / 2) - 2.5),
                     static_cast<int> (static_cast<float> (area.getY()) + static_cast<float> (kScaleTop)),
                     static_cast<int> (static_cast<float> (scaleWidth) * 1.33f), kScaleHeight });
    drawStretched (g, frame, { cx - faderWidth / 2, area.getY(), faderWidth, kFaderHeight });
}
} // namespace kestrova::receiver
