#include "KestrovaReceiverEditionResources.h"
#include "common/gui/Montserrat.h"

#include <gtest/gtest.h>

namespace kestrova::test
{
namespace
{
// A capital's outline height as the font engine of this platform draws it.
float capitalHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

// The editors' text was laid out for Montserrat's glyphs at the heights asked for: its capitals
// stand 700 units in a line of 968 + 251. Every font engine (FreeType here, GDI in a Windows
// build) must draw them that size, or labels shrink away from their artwork.
TEST (MontserratSize, CapitalsStandTheSameHeightOnEveryFontEngine)
{
    const auto lookup = &receiver_edition::resources::getNamedResource;
    ASSERT_NE (common::gui::montserratTypeface (lookup), nullptr);

    for (const float height : { 10.0f, 12.0f, 24.0f })
        EXPECT_NEAR (capitalHeight (common::gui::montserratFont (lookup, height)), height * 700.0f / 1219.0f,
                     height * 0.02f)
            << "asked for " << height;
}
} // namespace
} // namespace kestrova::test
