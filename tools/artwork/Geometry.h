#pragma once

#include <cmath>

// Where things sit in the pictures, in shown (editor) pixels. The frame pictures and the
// backgrounds both use these, so a printed mark lands where the picture puts the pointer, needle
// or cap for the same value.

namespace kestrova::artwork::geometry
{

inline constexpr float pi = 3.14159265358979f;
constexpr float degrees (float d) { return d * pi / 180.0f; }

// Knobs sweep 270 degrees, clockwise from 7:30 to 4:30 (0 = twelve o'clock).
inline constexpr float knobStartAngle = degrees (-135.0f);
inline constexpr float knobEndAngle = degrees (135.0f);
inline float knobAngle (double position) { return knobStartAngle + float (position) * (knobEndAngle - knobStartAngle); }

// The four-choice knobs show these frames of the 129-frame small knob strip.
inline constexpr int detentFrames[] { 19, 43, 85, 107 };
inline constexpr int smallKnobLastFrame = 128;

// Radius of a knob's outer ring in a w x h picture.
inline float knobRadius (float w, float h) { return 0.5f * std::fmin (w, h) - 1.0f; }

// Needle meter: 86 frames, 22 dB of gain reduction at frame 0 on the left, 0 dB at frame 85 on the
// right; the needle turns linearly with the frame about a pivot below the face.
inline constexpr int vuLastFrame = 85;
inline constexpr float vuHalfSweep = degrees (42.0f);
inline float vuAngle (float frame) { return -vuHalfSweep + 2.0f * vuHalfSweep * frame / float (vuLastFrame); }

struct VuMark { float db; int frame; };
inline constexpr VuMark vuMarks[] {
    { 0, 85 }, { 1, 74 }, { 2, 65 }, { 3, 57 }, { 4, 50 }, { 5, 43 }, { 6, 38 },
    { 7, 33 }, { 10, 22 }, { 12, 16 }, { 15, 14 }, { 18, 11 }, { 20, 5 }, { 22, 0 }
};

// Pivot and scale radius of the needle meter in a w x h face.
struct VuFrame { float pivotX, pivotY, scaleRadius; };
inline VuFrame vuFrame (float w, float h) { return { 0.5f * w, h * 1.12f, h * 0.86f }; }

// Bar meters and fader caps share one column: level 0 (frame 0) sits `columnInset` above the
// bottom, level 1 (frame 128) `columnInset` below the top, so a cap's centre line and the meter's
// top edge meet for the same frame.
inline constexpr float columnInset = 6.0f;
inline constexpr int columnLastFrame = 128;
inline float columnY (double proportion, float height)
{
    return (height - columnInset) - float (proportion) * (height - 2.0f * columnInset);
}

// The level meters show -60 to 0 dB linearly.
inline constexpr float meterFloorDb = -60.0f;
inline double meterProportion (double db) { return (db - meterFloorDb) / -meterFloorDb; }

// Both receivers' threshold: -50 to 0 dB with skew 1.2, which the sliders turn into a proportion
// of their length.
inline double thresholdProportion (double db) { return std::pow ((db + 50.0) / 50.0, 1.2); }

// The first-generation threshold cap travels over its scale picture, inset so the end labels fit.
inline constexpr float thresholdScaleInset = 8.0f;

} // namespace kestrova::artwork::geometry
