#pragma once

#include "common/layout/ComponentPlace.h"

// The first-generation send's window: every component with its name, parameter, text and bounds
// at the fixed 333 x 600 size, in the order resized() places them.

namespace kestrova::send::layout
{

using kestrova::layout::ComponentPlace;

inline constexpr int editorWidth = 333;
inline constexpr int editorHeight = 600;

inline constexpr ComponentPlace sendSelector { "sendSelector", "", "bus", { editorWidth / 2 - 124, 138, 249, 60 } };
inline constexpr ComponentPlace inputMeter   { "inputMeter", "", "", { 145, 256, 40, 224 } };
inline constexpr ComponentPlace gateSlider   { "gateSlider", "Gate", "gate", { 125, 256, 80, 240 }, 70, 16 };
inline constexpr ComponentPlace gateLabel    { "gateLabel", "", "", { 125, 500, 80, 20 }, 0, 0, "GATE" };
inline constexpr ComponentPlace versionLabel { "versionLabel", "", "", { editorWidth - 80, editorHeight - 20, 70, 15 }, 0, 0, "version 3.1.0" };

inline constexpr ComponentPlace components[] { sendSelector, inputMeter, gateSlider, gateLabel, versionLabel };

} // namespace kestrova::send::layout
