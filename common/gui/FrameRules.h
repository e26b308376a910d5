#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// How a value picks a film-strip frame. Every rule returns a frame inside its strip, also for values
// that are no number (frame 0) or infinite (the end the clamp gives).
namespace kestrova::common::gui::frames
{
inline constexpr int kVuLastFrame = 85;
inline constexpr int kSidechainLastFrame = 128;
inline constexpr int kKnobLastFrame = 128;
inline constexpr std::array<int, 4> kKnobDetentFrames { 19, 43, 85, 107 };

// x truncated towards zero, or rounded with halves away from zero, and clamped to 0..last.
int truncatedFrame (float x, int last) noexcept;
int roundedFrame (float x, int last) noexcept;

// Needle frame for a gain reduction in dB (sign ignored), from the meter's 14-point table.
int vuFrame (float gainReductionDb) noexcept;

// Level in dB a linear peak shows on the sidechain meter (floored at -60, clamped to the bounds) and
// its frame.
float sidechainDb (float linearPeak, float minDb, float maxDb) noexcept;
int sidechainFrame (float shownDb, float minDb, float maxDb) noexcept;

// Knob frame for a proportional position: round(position x 128).
int knobFrame (float sliderPosition) noexcept;

// Four-choice knob: the detent frame of round(position x 3).
int detentKnobFrame (float sliderPosition) noexcept;

// Fader frame for a proportion of the slider's length: trunc(proportion x 128).
int proportionFaderFrame (float proportion) noexcept;

// Gate fader frame for its value in dB, linear over -60..0 dB.
int gateFaderFrame (float valueDb) noexcept;

// Knob shown in `steps` + 1 positions spread over frames 0..last: trunc(trunc(p x steps) x last / steps).
int steppedKnobFrame (float sliderPosition, int steps, int last) noexcept;

// The family's column rules (common/layout/ColumnRules.h) in the framework's types: a fader's
// column and text box, and one of the selector's columns.
juce::Slider::SliderLayout faderColumnLayout (int width, int height, int textBoxWidth, int textBoxHeight,
                                              int columnWidth) noexcept;

struct SelectorColumn
{
    juce::Rectangle<int> label, button;
};
SelectorColumn selectorColumn (int width, int height, int numColumns, int column) noexcept;
} // namespace kestrova::common::gui::frames
