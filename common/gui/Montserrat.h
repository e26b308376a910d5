#pragma once

#include "common/gui/ResourceLookup.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrova::common::gui
{
inline constexpr const char* kMontserratResourceName = "MontserratRegular_ttf";

// The embedded Montserrat ("MontserratRegular_ttf"), made once per process for each resource lookup
// and shared by every look-and-feel; nullptr when the bundle does not carry it or it does not load.
// A typeface made from memory is not found by its family name on Linux, so fonts are built from this
// object rather than asked for by name. Message thread.
juce::Typeface::Ptr montserratTypeface (ResourceLookup lookup);

// Montserrat at the given height: made from the shared typeface, or asked for by the family name
// "Montserrat" when the typeface could not be made. The height is what the glyphs measure under
// FreeType; a Windows font engine that sizes fonts differently (GDI) is asked for a height that
// draws them the same size.
juce::Font montserratFont (ResourceLookup lookup, float height);
} // namespace kestrova::common::gui
