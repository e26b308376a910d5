#pragma once

#include "common/gui/FilmStripMeter.h"

namespace kestrova::common::gui
{
// Bar meter of a linear peak between `minDb` and `maxDb`, drawn as one of the frames
// "GATE_00000_png".."GATE_00128_png" and nothing else (not opaque); starts at frame 0.
class SidechainMeter : public FilmStripMeter
{
public:
    explicit SidechainMeter (ResourceLookup lookup);

    // Shows a linear peak (1 = 0 dBFS); true when the frame changed.
    bool setLevel (float linearPeak);

    void paint (juce::Graphics& g) override { drawCurrentFrame (g); }

    // The level last shown, after clamping.
    float getCurrentDb() const noexcept { return currentDb; }

    static constexpr float minDb = -60.0f;
    static constexpr float maxDb = 0.0f;

private:
    float currentDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainMeter)
};
} // namespace kestrova::common::gui
