/*
 * Each entry gives the member name that componentFor resolves, the look-and-feel name the control
 * is drawn with, the parameter ID it is bound to, and its bounds. Knobs and faders carry two
 * further numbers and the link carries its caption, with empty strings wherever a component has
 * none of these.
 */
#pragma once

#include "common/layout/ComponentPlace.h"

// The edition send's window: every component with its name, parameter and bounds at the fixed
// 800 x 600 size, in the order resized() places them.

namespace kestrova::send_edition::layout
{

using kestrova::layout::ComponentPlace;

// The window size is fixed, and the version label's position is derived from it.
inline constexpr int editorWidth = 800;
inline constexpr int editorHeight = 600;

inline constexpr ComponentPlace compButton        { "compButton", "CompButton", "compEnabled", { 69, 119, 46, 30 } };
inline constexpr ComponentPlace compThresholdKnob { "compThresholdKnob", "BigKnob", "compThreshold", { 38, 164, 107, 126 }, 65, 18 };
inline constexpr ComponentPlace compLimitSwitch   { "compLimitSwitch", "CompLimitSwitch", "compLimit", { 159, 281, 29, 16 } };
// The preset menu and the VU meter carry no look-and-feel name and no parameter.
inline constexpr ComponentPlace presetMenu        { "presetMenu", "", "", { 217, 112, 202, 24 } };
inline constexpr ComponentPlace vuMeter           { "vuMeter", "", "", { 216, 157, 201, 135 } };
inline constexpr ComponentPlace compMakeupKnob    { "compMakeupKnob", "BigKnob", "compMakeup", { 472, 164, 107, 126 }, 65, 18 };
inline constexpr ComponentPlace eqButton          { "eqButton", "EqButton", "eqEnabled", { 332, 332, 46, 30 } };
// Bound to compressorFirst; the look-and-feel draws this switch inverted.
inline constexpr ComponentPlace directionSwitch   { "directionSwitch", "DirectionSwitch", "compressorFirst", { 431, 337, 29, 16 } };
inline constexpr ComponentPlace lowShelfGainKnob  { "lowShelfGainKnob", "SmallKnob", "lowShelfGain", { 62, 370, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace peakGainKnob      { "peakGainKnob", "SmallKnob", "peakGain", { 228, 370, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace highShelfGainKnob { "highShelfGainKnob", "SmallKnob", "highShelfGain", { 502, 370, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace lowShelfFreqKnob  { "lowShelfFreqKnob", "SmallKnob", "lowShelfFreq", { 62, 474, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace peakFreqKnob      { "peakFreqKnob", "SmallKnob", "peakFreq", { 228, 474, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace peakQKnob         { "peakQKnob", "SmallKnob", "peakQ", { 332, 474, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace highShelfFreqKnob { "highShelfFreqKnob", "SmallKnob", "highShelfFreq", { 502, 474, 52, 72 }, 56, 18 };
inline constexpr ComponentPlace preProcessButton  { "preProcessButton", "PreProcessButton", "preProcess", { 690, 133, 46, 30 } };
inline constexpr ComponentPlace sendBypassButton  { "sendBypassButton", "SendBypassButton", "sendBypass", { 690, 183, 46, 30 } };
// Drawn with the SendKnob strip, which uses the detent frame rule.
inline constexpr ComponentPlace busKnob           { "busKnob", "SendKnob", "bus", { 683, 250, 52, 72 }, 52, 18 };
inline constexpr ComponentPlace inputMeter        { "inputMeter", "", "", { 692, 333, 36, 200 } };
// The fader's bounds enclose the meter's: x 684..736 around 692..728, both starting at y 333, with
// the fader 16 pixels taller.
inline constexpr ComponentPlace gateFader         { "gateFader", "Gate", "gate", { 684, 333, 52, 216 }, 52, 16 };
// 800 - 80 and 600 - 20 place the label at 720, 580, 72 pixels wide.
inline constexpr ComponentPlace versionLabel      { "versionLabel", "", "", { editorWidth - 80, editorHeight - 20, 72, 15 } };
inline constexpr ComponentPlace manualLink        { "manualLink", "", "", { 533, 116, 80, 20 }, 0, 0, "Manual" };

// resized() walks this array in order, so a component is placed only if it is listed here.
inline constexpr ComponentPlace components[] {
    compButton, compThresholdKnob, compLimitSwitch, presetMenu, vuMeter, compMakeupKnob, eqButton,
    directionSwitch, lowShelfGainKnob, peakGainKnob, highShelfGainKnob, lowShelfFreqKnob, peakFreqKnob,
    peakQKnob, highShelfFreqKnob, preProcessButton, sendBypassButton, busKnob, inputMeter, gateFader,
    versionLabel, manualLink
};

} // namespace kestrova::send_edition::layout
