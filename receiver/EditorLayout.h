#pragma once

#include "common/layout/ComponentPlace.h"

// The first-generation receiver's window: every component with its name, parameter, text and
// bounds at the fixed 1000 x 600 size (three columns: leftW 333, midW 334, rightW 333), in the
// order resized() places them.

namespace kestrova::receiver::layout
{

using kestrova::layout::ComponentPlace;

inline constexpr int editorWidth = 1000;
inline constexpr int editorHeight = 600;

inline constexpr ComponentPlace receiverSelector  { "receiverSelector", "", "receiver", { 36, 120, 250, 60 } };
inline constexpr ComponentPlace presetMenu        { "presetMenu", "", "", { 400, 145, 150, 23 } };
inline constexpr ComponentPlace saveButton        { "saveButton", "", "", { 559, 145, 50, 23 }, 0, 0, "Save" };
inline constexpr ComponentPlace attackKnob        { "attackKnob", "Attack", "attack", { 160, 208, 127, 127 }, 70, 16 };
inline constexpr ComponentPlace attackCaption     { "attackCaption", "", "", { 160, 341, 127, 15 }, 0, 0, "ATTACK" };
inline constexpr ComponentPlace releaseKnob       { "releaseKnob", "Release", "release", { 160, 376, 127, 127 }, 70, 16 };
inline constexpr ComponentPlace releaseCaption    { "releaseCaption", "", "", { 160, 509, 127, 15 }, 0, 0, "RELEASE" };
inline constexpr ComponentPlace thresholdFader    { "thresholdFader", "Threshold", "threshold", { 40, 208, 80, 295 }, 70, 16 };
inline constexpr ComponentPlace thresholdCaption  { "thresholdCaption", "", "", { 40, 509, 80, 15 }, 0, 0, "THRESHOLD" };
inline constexpr ComponentPlace amountKnob        { "amountKnob", "Amount", "amount", { 373, 223, 254, 254 }, 70, 16 };
inline constexpr ComponentPlace amountCaption     { "amountCaption", "", "", { 373, 483, 254, 15 }, 0, 0, "AMOUNT" };
inline constexpr ComponentPlace vuMeter           { "vuMeter", "", "", { 708, 239, 250, 162 } };
inline constexpr ComponentPlace bypassButton      { "bypassButton", "", "bypass", { 808, 464, 50, 46 }, 0, 0, "BYPASS" };
inline constexpr ComponentPlace syncButton        { "syncButton", "Sync", "sync_enabled", { 808, 135, 50, 46 } };
inline constexpr ComponentPlace syncCaption       { "syncCaption", "", "", { 789, 126, 90, 15 }, 0, 0, "PARAMS SYNC" };
inline constexpr ComponentPlace lookaheadSelector { "lookaheadSelector", "Lookahead", "lookahead", { 800, 200, 64, 18 } };
inline constexpr ComponentPlace lookaheadCaption  { "lookaheadCaption", "", "", { 780, 183, 104, 15 }, 0, 0, "LOOKAHEAD" };
inline constexpr ComponentPlace versionLabel      { "versionLabel", "", "", { editorWidth - 80, editorHeight - 20, 80, 15 } };
inline constexpr ComponentPlace updateLink        { "updateLink", "", "", { editorWidth - 120, editorHeight - 35, 120, 15 }, 0, 0, "update available" };
inline constexpr ComponentPlace manualLink        { "manualLink", "", "", { editorWidth - 82, 126, 80, 20 }, 0, 0, "Manual" };

inline constexpr ComponentPlace components[] {
    receiverSelector, presetMenu, saveButton, attackKnob, attackCaption, releaseKnob, releaseCaption,
    thresholdFader, thresholdCaption, amountKnob, amountCaption, vuMeter, bypassButton, syncButton,
    syncCaption, lookaheadSelector, lookaheadCaption, versionLabel, updateLink, manualLink
};

// The threshold fader is drawn 255 pixels high from the top of the framework's slider area, which
// starts 12 pixels (the thumb indent) below the fader's top; its scale picture is 186 pixels high
// from 33 pixels lower.
inline constexpr int thresholdTrackTop = 12;
inline constexpr int thresholdFrameHeight = 255;
inline constexpr int thresholdScaleTop = 33;
inline constexpr int thresholdScaleHeight = 186;

} // namespace kestrova::receiver::layout
