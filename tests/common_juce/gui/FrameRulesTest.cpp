/*
 * Table tests for the FrameRules functions, each of which maps a meter level, a knob or fader
 * position, or a dB value to a frame index in a film strip. Every case pins one input to its
 * frame, including out-of-range values, infinities and NaN. A final test checks where
 * faderColumnLayout puts the slider column and the text box under it.
 */
#include "common/gui/FrameRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrova::common::gui::frames
{
namespace
{
// These are fed to every rule. NaN lands on frame 0 in every rule except the detent knob, where it
// gives that rule's lowest frame, 19.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case
{
    float value;
    int frame;
};

// vuFrame falls from 85 at 0 to 0 at 22 and above. Signs are ignored, since −6 and 6 both give 38,
// and infinities and NaN give 0.
TEST (FrameRules, VuNeedleFollowsTheMeterTable)
{
    const Case cases[] = {
        { 0.0f, 85 }, { 1.0f, 74 }, { 0.25f, 82 }, { 0.5f, 80 }, // 79.5 rounds away from zero
        { 1.5f, 70 }, { 8.0f, 29 }, { 10.0f, 22 }, { 16.0f, 13 }, { 21.5f, 1 }, { 22.0f, 0 }, { 40.0f, 0 },
        { -6.0f, 38 }, { 6.0f, 38 }, { kInf, 0 }, { -kInf, 0 }, { kNaN, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vuFrame (c.value), c.frame) << c.value;
}

// The linear level goes to dB clamped to −60..0, then onto frames 0..128, truncating. For example,
// 0.1 is −20 dB, and 40 / 60 × 128 = 85.3 gives 85. Likewise 0.5 is −6.02 dB, giving 115.16 and so
// 115.
TEST (FrameRules, SidechainMeterSpansMinusSixtyToZeroDb)
{
    const Case cases[] = {
        { 0.0f, 0 }, { -0.5f, 0 }, { 0.001f, 0 }, { 1.0f, 128 }, { 4.0f, 128 }, { 0.1f, 85 }, { 0.5f, 115 },
        { 0.0316f, 63 }, // -30.006 dB truncates to 63
        { kNaN, 0 }, { kInf, 128 }, { -kInf, 0 },
    };
    for (const auto& c : cases)
    {
        const float db = sidechainDb (c.value, -60.0f, 0.0f);
        EXPECT_EQ (sidechainFrame (db, -60.0f, 0.0f), c.frame) << c.value;
        // This holds for NaN too, so sidechainDb must never return NaN, since any comparison with
        // NaN fails.
        EXPECT_TRUE (db >= -60.0f && db <= 0.0f) << c.value;
    }
}

// knobFrame rounds position × 128 and clamps it, so 63.5 / 128 gives 63.5 and then 64.
// detentKnobFrame snaps to the four frames 19, 43, 85 and 107. The midpoint 1/6, between the first
// two detents, goes to 43.
TEST (FrameRules, KnobsRoundAndDetentKnobsSnapToTheirFourFrames)
{
    const Case knob[] = {
        { 0.0f, 0 }, { 1.0f, 128 }, { 0.5f, 64 }, { 63.5f / 128.0f, 64 }, { -0.1f, 0 }, { 1.2f, 128 },
        { kNaN, 0 }, { kInf, 128 }, { -kInf, 0 },
    };
    for (const auto& c : knob)
        EXPECT_EQ (knobFrame (c.value), c.frame) << c.value;

    const Case detent[] = {
        { 0.0f, 19 }, { 1.0f / 3.0f, 43 }, { 2.0f / 3.0f, 85 }, { 1.0f, 107 }, { 1.0f / 6.0f, 43 },
        { -0.5f, 19 }, { 1.5f, 107 }, { kNaN, 19 }, { kInf, 107 },
    };
    for (const auto& c : detent)
        EXPECT_EQ (detentKnobFrame (c.value), c.frame) << c.value;
}

// proportionFaderFrame truncates position × 128, so 0.999 gives 127.87 and then 127.
// gateFaderFrame maps −60..0 dB onto 0..128 the same way, so −0.5 gives 126.93 and then 126.
TEST (FrameRules, FadersTruncate)
{
    const Case proportion[] = {
        { 0.0f, 0 }, { 0.5f, 64 }, { 0.999f, 127 }, { 1.0f, 128 }, { kNaN, 0 }, { kInf, 128 }, { -kInf, 0 },
    };
    for (const auto& c : proportion)
        EXPECT_EQ (proportionFaderFrame (c.value), c.frame) << c.value;

    const Case gateDb[] = {
        { -60.0f, 0 }, { -30.0f, 64 }, { 0.0f, 128 }, { -0.5f, 126 }, { -75.0f, 0 }, { 6.0f, 128 },
        { kNaN, 0 }, { kInf, 128 }, { -kInf, 0 },
    };
    for (const auto& c : gateDb)
        EXPECT_EQ (gateFaderFrame (c.value), c.frame) << c.value;
}

// The expected frames match truncating the position to whole steps and then truncating step /
// steps × last. For example, Amount at 0.25 is 11 of 47 steps, and 11 / 47 × 255 = 59.7 gives 59.
TEST (FrameRules, FirstGenerationKnobsStepThroughTheirStrips)
{
    struct SteppedCase
    {
        int steps, last;
        std::array<int, 5> frames; // at 0, 0.25, 0.5, 0.75, 1
    };
    const SteppedCase cases[] = {
        { 47, 255, { 0, 59, 124, 189, 255 } },  // amount
        { 98, 127, { 0, 31, 63, 94, 127 } },    // attack
        { 194, 127, { 0, 31, 63, 94, 127 } },   // release
    };
    for (const auto& c : cases)
    {
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ (steppedKnobFrame (0.25f * static_cast<float> (i), c.steps, c.last), c.frames[i]) << c.steps;
        EXPECT_EQ (steppedKnobFrame (kNaN, c.steps, c.last), 0);
        EXPECT_EQ (steppedKnobFrame (kInf, c.steps, c.last), c.last);
        EXPECT_EQ (steppedKnobFrame (-1.0f, c.steps, c.last), 0);
    }
}

// The column is centred and the text box is centred under it, even past the left edge: (36 − 52) /
// 2 = −8. The slider takes the height minus the text height. When the component is lower than its
// text box, the slider gets zero height and the box is centred vertically: (10 − 16) / 2 = −3.
TEST (FrameRules, FaderColumnSitsAboveTheTextBox)
{
    struct LayoutCase
    {
        int width, height, textWidth, textHeight, column;
        juce::Rectangle<int> slider, text;
    };
    const LayoutCase cases[] = {
        { 36, 216, 52, 16, 36, { 0, 0, 36, 200 }, { -8, 200, 52, 16 } },
        { 80, 240, 70, 16, 40, { 20, 0, 40, 224 }, { 5, 224, 70, 16 } },
        { 36, 10, 52, 16, 36, { 0, 0, 36, 0 }, { -8, -3, 52, 16 } }, // lower than its text box
    };
    for (const auto& c : cases)
    {
        const auto layout = faderColumnLayout (c.width, c.height, c.textWidth, c.textHeight, c.column);
        EXPECT_EQ (layout.sliderBounds, c.slider) << c.width << "x" << c.height;
        EXPECT_EQ (layout.textBoxBounds, c.text) << c.width << "x" << c.height;
    }
}
} // namespace
} // namespace kestrova::common::gui::frames
