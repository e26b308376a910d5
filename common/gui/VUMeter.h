#pragma once

#include "common/gui/FilmStripMeter.h"

namespace kestrova::common::gui
{
// Needle meter of a gain reduction in dB, drawn as one of the frames "vu_0000_png".."vu_0085_png"
// over its background colour; starts at 0 dB (frame 85).
class VUMeter : public FilmStripMeter
{
public:
    explicit VUMeter (ResourceLookup lookup);

    // Shows a gain reduction (its sign is ignored); true when the frame changed.
    bool setLevel (float gainReductionDb);

    void paint (juce::Graphics& g) override;

    juce::Colour backgroundColour { 0xff353335 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace kestrova::common::gui
