/*
 * Tests VUMeter and SidechainMeter, which turn a level into a film-strip frame and paint that
 * frame from FakeResources. In every case here, setLevel returns whether the shown frame changed.
 * paintOf calls paint directly on an off-screen image, so no window is needed. A last test checks
 * that ClickableLabel's mouse-up runs its callback and never starts editing.
 */
#include "common/gui/ClickableLabel.h"
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "tests/common_juce/gui/FakeResources.h"

#include <gtest/gtest.h>

namespace kestrova::test
{
namespace
{
using common::gui::SidechainMeter;
using common::gui::VUMeter;

// The image matches the component's size and starts transparent, so a blank result means that
// nothing was painted.
juce::Image paintOf (juce::Component& meter)
{
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);
    meter.paint (g);
    return image;
}

class Meters : public ::testing::Test
{
protected:
    // Each test starts with no missing names and no counted lookups.
    void SetUp() override { FakeResources::reset(); }
};

TEST_F (Meters, VuMeterShowsTheFrameOfItsLevel)
{
    VUMeter meter (&FakeResources::lookup);
    meter.setSize (40, 30);
    // The meter starts on frame 85, which is vuFrame of 0, so setting 0 reports no change.
    EXPECT_TRUE (meter.isOpaque());
    EXPECT_FALSE (meter.setLevel (0.0f)); // frame 85 is already shown
    EXPECT_EQ (pixel (paintOf (meter), 20, 15), FakeResources::colourFor ("vu_0085_png"));

    EXPECT_TRUE (meter.setLevel (1.0f));
    // −1 maps to the same frame 74 as 1, because vuFrame ignores the sign, so there is no change.
    EXPECT_FALSE (meter.setLevel (-1.0f));
    EXPECT_EQ (meter.getCurrentFrame(), 74);
    EXPECT_EQ (pixel (paintOf (meter), 20, 15), FakeResources::colourFor ("vu_0074_png"));
}

// A missing frame leaves a solid 0xff353335 fill. The lookup count of 3 is one lookup on the frame
// change plus one on each of the two paints.
TEST_F (Meters, VuMeterWithoutItsFrameFillsItsBackgroundAndLooksAgain)
{
    VUMeter meter (&FakeResources::lookup);
    meter.setSize (40, 30);
    FakeResources::missing.insert ("vu_0074_png");
    meter.setLevel (1.0f);
    EXPECT_EQ (pixel (paintOf (meter), 20, 15), juce::Colour (0xff353335));
    paintOf (meter);
    EXPECT_EQ (FakeResources::lookups["vu_0074_png"], 3); // the frame change, then each paint
}

// The sidechain meter is not opaque and starts on frame 0. A level of 0.1 is −20 dB, and 40 / 60 ×
// 128 = 85.3 gives frame 85.
TEST_F (Meters, SidechainMeterShowsItsFrameAndNothingElse)
{
    SidechainMeter meter (&FakeResources::lookup);
    meter.setSize (20, 100);
    EXPECT_FALSE (meter.isOpaque());
    EXPECT_FALSE (meter.setLevel (0.0f));
    EXPECT_TRUE (meter.setLevel (0.1f));
    EXPECT_FALSE (meter.setLevel (0.1f));
    EXPECT_EQ (meter.getCurrentFrame(), 85);
    EXPECT_NEAR (meter.getCurrentDb(), -20.0f, 1e-4f);
    EXPECT_EQ (pixel (paintOf (meter), 10, 50), FakeResources::colourFor ("GATE_00085_png"));

    // A level of 2 clamps to 0 dB and frame 128. With that picture missing the paint is blank, and
    // the count of 2 is the frame change plus one paint.
    FakeResources::missing.insert ("GATE_00128_png");
    EXPECT_TRUE (meter.setLevel (2.0f));
    EXPECT_EQ (meter.getCurrentDb(), 0.0f);
    EXPECT_TRUE (isBlank (paintOf (meter)));
    EXPECT_EQ (FakeResources::lookups["GATE_00128_png"], 2);
}
// Every release calls onClick once it is set, whatever the button, position or drag, and the
// editable label never opens an editor.
TEST (ClickableLabel, EveryMouseUpRunsOnClickAndNeverOpensAnEditor)
{
    common::gui::ClickableLabel label;
    label.setSize (80, 20);
    label.setEditable (true); // what a plain label would open on a click
    int clicks = 0;

    const auto release = [&label] (juce::ModifierKeys buttons, juce::Point<float> at, bool dragged) {
        // The mouse-down position is (2, 2) with one click. The last argument marks the event as
        // dragged.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &label, &label,
                                      juce::Time::getCurrentTime(), { 2.0f, 2.0f }, juce::Time::getCurrentTime(), 1,
                                      dragged);
        static_cast<juce::Component&> (label).mouseUp (event); // as the framework delivers it
    };

    // With no onClick set, a release must simply do nothing.
    release ({}, { 2.0f, 2.0f }, false); // nothing set: nothing happens
    label.onClick = [&clicks] { ++clicks; };
    release (juce::ModifierKeys::leftButtonModifier, { 2.0f, 2.0f }, false);
    release (juce::ModifierKeys::rightButtonModifier, { 2.0f, 2.0f }, false);
    // This release is outside the label's bounds and dragged, yet it still counts as a click.
    release (juce::ModifierKeys::leftButtonModifier, { 300.0f, -40.0f }, true); // dragged off the label
    EXPECT_EQ (clicks, 3);
    EXPECT_FALSE (label.isBeingEdited());
}
} // namespace
} // namespace kestrova::test
