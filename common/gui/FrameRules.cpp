/*
 * Turns control values into film-strip frame indices and turns the shared column rules into the
 * framework's rectangles. Every frame rule scales or interpolates its value and then goes through
 * truncatedFrame or roundedFrame, which keep the result inside 0..last. The VU rule alone
 * interpolates a table of measured needle points. The layout functions only convert the plain
 * bounds from the column rules.
 */
#include "common/gui/FrameRules.h"

#include "common/layout/ColumnRules.h"

#include <algorithm>
#include <cmath>

namespace kestrova::common::gui::frames
{
namespace
{
// One measured needle position: a gain reduction in dB and the frame that draws it.
struct VuPoint
{
    float db;
    int frame;
};

// Needle angles measured on the meter face, in ascending dB.
constexpr std::array<VuPoint, 14> kVuFramePoints { {
    { 0.0f, 85 }, { 1.0f, 74 }, { 2.0f, 65 }, { 3.0f, 57 }, { 4.0f, 50 }, { 5.0f, 43 }, { 6.0f, 38 },
    { 7.0f, 33 }, { 10.0f, 22 }, { 12.0f, 16 }, { 15.0f, 14 }, { 18.0f, 11 }, { 20.0f, 5 }, { 22.0f, 0 },
} };

// Copies the plain bounds field by field, so both layouts keep the same numbers.
juce::Rectangle<int> rectangleOf (layout::Bounds b) noexcept
{
    return { b.x, b.y, b.width, b.height };
}
} // namespace

// The comparisons are written so that NaN fails the first one: converting NaN to an integer is
// undefined, and a frame index must never leave its strip.
int truncatedFrame (float x, int last) noexcept
{
    if (! (x > 0.0f))
        return 0;
    if (x >= static_cast<float> (last))
        return last;
    // x is positive here, so truncating towards zero is the same as taking the floor.
    return static_cast<int> (x);
}

int roundedFrame (float x, int last) noexcept
{
    if (! (x > 0.0f))
        return 0;
    if (x >= static_cast<float> (last))
        return last;
    // std::round sends halves away from zero, so 63.5 gives frame 64.
    return static_cast<int> (std::round (x));
}

int vuFrame (float gainReductionDb) noexcept
{
    // The table only holds magnitudes, so -8 dB and 8 dB show the same needle.
    const float magnitude = std::fabs (gainReductionDb);
    if (std::isnan (magnitude))
        return 0;
    // Anything past 22 dB is held at the last point, frame 0.
    const float c = std::min (magnitude, kVuFramePoints.back().db);

    size_t i = 0;
    // Stops at the first point whose dB is not below c. For 8 dB it stops at 10 dB (frame 22), and
    // the point below is 7 dB (frame 33).
    while (i + 1 < kVuFramePoints.size() && kVuFramePoints[i].db < c)
        ++i;

    const auto& upper = kVuFramePoints[i];
    if (i == 0 || c == upper.db)
        return upper.frame;

    const auto& lower = kVuFramePoints[i - 1];
    // Linear between the two points. For 8 dB: (1 / 3) x (22 - 33) + 33 = 29.33, which rounds to
    // frame 29.
    const float frame = ((c - lower.db) / (upper.db - lower.db)) * static_cast<float> (upper.frame - lower.frame)
                        + static_cast<float> (lower.frame);
    return static_cast<int> (std::round (frame));
}

float sidechainDb (float linearPeak, float minDb, float maxDb) noexcept
{
    // The floor is -60 whatever the meter's lower bound; NaN fails `> 0` and lands there too.
    float db = linearPeak > 0.0f ? 20.0f * std::log10 (linearPeak) : -60.0f;
    if (db < -60.0f)
        db = -60.0f;
    // For a peak of 0.5: 20 log10 0.5 = -6.02 dB, inside -60..0.
    return std::clamp (db, minDb, maxDb);
}

int sidechainFrame (float shownDb, float minDb, float maxDb) noexcept
{
    // For -6.02 dB on -60..0: 53.98 / 60 x 128 = 115.2, which truncates to frame 115.
    return truncatedFrame ((shownDb - minDb) / (maxDb - minDb) * static_cast<float> (kSidechainLastFrame),
                           kSidechainLastFrame);
}

int knobFrame (float sliderPosition) noexcept
{
    return roundedFrame (sliderPosition * static_cast<float> (kKnobLastFrame), kKnobLastFrame);
}

int detentKnobFrame (float sliderPosition) noexcept
{
    const int lastIndex = static_cast<int> (kKnobDetentFrames.size()) - 1;
    // A position of 0.4 gives 1.2, which rounds to 1 and picks detent frame 43. The factor 3 is
    // the last index of the four detents.
    return kKnobDetentFrames[static_cast<size_t> (roundedFrame (sliderPosition * 3.0f, lastIndex))];
}

int proportionFaderFrame (float proportion) noexcept
{
    return truncatedFrame (proportion * static_cast<float> (kKnobLastFrame), kKnobLastFrame);
}

int gateFaderFrame (float valueDb) noexcept
{
    const float q = (valueDb + 60.0f) / 60.0f;
    // This check must come before std::min. std::min (1.0f, NaN) returns 1.0f, which would show
    // the top frame for a NaN value. For example, -30 dB gives q = 0.5, frame 64.
    if (std::isnan (q))
        return 0;
    return truncatedFrame (std::min (1.0f, q) * static_cast<float> (kKnobLastFrame), kKnobLastFrame);
}

int steppedKnobFrame (float sliderPosition, int steps, int last) noexcept
{
    const int step = truncatedFrame (sliderPosition * static_cast<float> (steps), steps);
    // With steps 4 and last 128, a position of 0.99 gives step 3 and frame 96.
    return truncatedFrame (static_cast<float> (step) * static_cast<float> (last) / static_cast<float> (steps), last);
}

juce::Slider::SliderLayout faderColumnLayout (int width, int height, int textBoxWidth, int textBoxHeight,
                                              int columnWidth) noexcept
{
    // Width 60, height 200, a 50 x 20 text box and a 36 column give the column {12, 0, 36, 180}
    // and the text box {5, 180, 50, 20}.
    const auto rule = layout::faderLayout (width, height, textBoxWidth, textBoxHeight, columnWidth);
    juce::Slider::SliderLayout sliderLayout;
    sliderLayout.sliderBounds = rectangleOf (rule.column);
    sliderLayout.textBoxBounds = rectangleOf (rule.textBox);
    return sliderLayout;
}

SelectorColumn selectorColumn (int width, int height, int numColumns, int column) noexcept
{
    // Width 200 with 3 columns gives columns 61 wide, so column 1 starts at x 69.
    const auto rule = layout::selectorColumn (width, height, numColumns, column);
    return { rectangleOf (rule.label), rectangleOf (rule.button) };
}
} // namespace kestrova::common::gui::frames
