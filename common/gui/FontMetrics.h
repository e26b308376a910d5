#pragma once

#include <cstddef>

namespace kestrova::common::gui
{
// How much larger a height to ask of a font engine that sizes a font by its Windows ascent and
// descent (GDI: OS/2 usWinAscent + usWinDescent) than of one that sizes it by its horizontal-header
// ascent and descent (FreeType, and DirectWrite for a font that asks for its typographic metrics),
// for the glyphs to come out the same size. 1 when the data is no TrueType/OpenType font with
// both tables, or their values make no sense.
float windowsMetricsHeightScale (const void* fontData, std::size_t size);
} // namespace kestrova::common::gui
