/*
 * Lists the edition receiver's nineteen placed components. Besides the lookup name, the parameter
 * ID and the bounds, the second string matches the name the editor gives the component, such as
 * "SmallKnob" or "SyncButton". For knobs, the two numbers match the text-box width and height the
 * editor sets, for example 56 and 18 for attack.
 */
#pragma once

#include "common/layout/ComponentPlace.h"

// The edition receiver's window: every component with its name, parameter and bounds at the
// fixed 800 x 600 size, in the order resized() places them.

namespace kestrova::receiver_edition::layout
{

using kestrova::layout::ComponentPlace;

inline constexpr int editorWidth = 800;
inline constexpr int editorHeight = 600;

inline constexpr ComponentPlace syncButton        { "syncButton", "SyncButton", "sync_enabled", { 67, 130, 46, 30 } };
inline constexpr ComponentPlace bypassButton      { "bypassButton", "BypassButton", "bypass", { 67, 183, 46, 30 } };
inline constexpr ComponentPlace receiverKnob      { "receiverKnob", "ReceiveKnob", "receiver", { 63, 248, 52, 72 }, 52, 18 };
// The sidechain meter and the threshold fader share the corner (69, 329); the fader reaches 545,
// 16 pixels below the meter's 529.
inline constexpr ComponentPlace sidechainMeter    { "sidechainMeter", "", "", { 69, 329, 36, 200 } };
inline constexpr ComponentPlace thresholdFader    { "thresholdFader", "Threshold", "threshold", { 69, 329, 36, 216 }, 52, 16 };
inline constexpr ComponentPlace attackKnob        { "attackKnob", "SmallKnob", "attack", { 249, 154, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace releaseKnob       { "releaseKnob", "SmallKnob", "release", { 249, 259, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace presetMenu        { "presetMenu", "", "", { 379, 115, 202, 24 } };
inline constexpr ComponentPlace vuMeter           { "vuMeter", "", "", { 379, 183, 201, 135 } };
// The switch is centred under the VU meter: 465 + 29 / 2 = 479.5, and 379 + 201 / 2 = 479.5.
inline constexpr ComponentPlace meterSwitch       { "meterSwitch", "MeterSwitch", "meter_source", { 465, 329, 29, 16 } };
inline constexpr ComponentPlace amountKnob        { "amountKnob", "BigKnob", "amount", { 622, 187, 107, 126 }, 65, 18 };
inline constexpr ComponentPlace lookaheadSelector { "lookaheadSelector", "Lookahead", "lookahead", { 644, 140, 64, 18 } };
// The carve button spans 456 to 502, so its centre sits at 479 in the middle column.
inline constexpr ComponentPlace carveButton       { "carveButton", "CarveButton", "eq_carve", { 456, 387, 46, 30 } };
// The three carve knobs form a bottom row at y 482, each 72 high, ending at 554.
inline constexpr ComponentPlace carveFreqKnob     { "carveFreqKnob", "CarveKnob", "carve_freq", { 248, 482, 52, 72 }, 52, 18 };
inline constexpr ComponentPlace carveDepthKnob    { "carveDepthKnob", "CarveKnob", "carve_depth", { 453, 482, 52, 72 }, 52, 18 };
inline constexpr ComponentPlace carveWidthKnob    { "carveWidthKnob", "CarveKnob", "carve_width", { 646, 482, 52, 72 }, 52, 18 };
// The version label sits at (720, 580) and ends at 792 and 595. The update link's 672 + 120 also
// ends at 792, and its 565 + 15 reaches 580.
inline constexpr ComponentPlace versionLabel      { "versionLabel", "", "", { editorWidth - 80, editorHeight - 20, 72, 15 } };
// Right edge on the version label's, bottom on its top.
inline constexpr ComponentPlace updateLink        { "updateLink", "", "", { editorWidth - 128, editorHeight - 35, 120, 15 }, 0, 0, "update available" };
// The manual link spans 718 to 798, leaving 2 pixels at the right edge.
inline constexpr ComponentPlace manualLink        { "manualLink", "", "", { editorWidth - 82, 131, 80, 20 }, 0, 0, "Manual" };

// The components array sets the order placeComponents walks, and every name in it has an entry in
// componentFor.
inline constexpr ComponentPlace components[] {
    syncButton, bypassButton, receiverKnob, sidechainMeter, thresholdFader, attackKnob, releaseKnob,
    presetMenu, vuMeter, meterSwitch, amountKnob, lookaheadSelector, carveButton, carveFreqKnob,
    carveDepthKnob, carveWidthKnob, versionLabel, updateLink, manualLink
};

} // namespace kestrova::receiver_edition::layout
