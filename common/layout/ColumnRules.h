#pragma once

// The family's two column rules: how a fader lays out its column and text box, and how the choice
// selector splits itself into numbered columns. Plain and constexpr, so the look-and-feels and the
// selector (at run time) and the artwork generator (which sizes the fader caps and selector keys
// from them) follow one statement of each.

#include "common/layout/ComponentPlace.h"

namespace kestrova::layout
{
// Fader column widths: the editions' faders, and the first-generation send's gate fader.
inline constexpr int editionFaderColumnWidth = 36;
inline constexpr int sendFaderColumnWidth = 40;

// A fader in its own coordinates: a column of the given width centred above a strip at the bottom
// as high as the text box (or the whole fader, when lower), the text box centred in that strip.
struct FaderLayout
{
    Bounds column, textBox;
};

constexpr FaderLayout faderLayout (int width, int height, int textBoxWidth, int textBoxHeight, int columnWidth) noexcept
{
    const int strip = height < textBoxHeight ? height : textBoxHeight;
    return { { (width - columnWidth) / 2, 0, columnWidth, height - strip },
             { (width - textBoxWidth) / 2, (height - strip) + (strip - textBoxHeight) / 2, textBoxWidth, textBoxHeight } };
}

// The column of a placed fader, in editor coordinates.
constexpr Bounds faderColumn (const ComponentPlace& p, int columnWidth) noexcept
{
    const auto column = faderLayout (p.bounds.width, p.bounds.height, p.textBoxWidth, p.textBoxHeight, columnWidth).column;
    return { p.bounds.x + column.x, p.bounds.y + column.y, column.width, column.height };
}

// One of the selector's columns in its own coordinates: 4-pixel margins and gaps, a number label
// 20 high above each button.
struct SelectorColumn
{
    Bounds label, button;
};

constexpr SelectorColumn selectorColumn (int width, int height, int numColumns, int column) noexcept
{
    const int columnWidth = (width - (4 * numColumns + 4)) / numColumns;
    const int x = 4 + column * (columnWidth + 4);
    return { { x, 4, columnWidth, 20 }, { x, 24, columnWidth, height - 28 } };
}
} // namespace kestrova::layout
