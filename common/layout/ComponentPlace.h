#pragma once

// Where an editor puts one of its components. Plain data, so the editor's resized(), the artwork
// generator (which prints captions beside the controls and sizes the film strips from these
// bounds) and the tests all walk the same table.

namespace kestrova::layout
{

struct Bounds
{
    int x = 0, y = 0, width = 0, height = 0;

    constexpr int right() const noexcept { return x + width; }
    constexpr int bottom() const noexcept { return y + height; }
    constexpr int centreX() const noexcept { return x + width / 2; }
};

struct ComponentPlace
{
    const char* member;     // the editor member placed here
    const char* name;       // component name (the look-and-feel key); "" when it has none
    const char* parameter;  // parameter ID of its attachment; "" when none
    Bounds bounds;          // editor coordinates at the editor's fixed size
    int textBoxWidth = 0;   // slider text box below the control; 0 x 0 when it has none
    int textBoxHeight = 0;
    const char* text = "";  // text of a label or button; "" when none
};

// The rotary area a knob draws its film strip into: the framework's slider layout takes the text
// box from the bottom of the bounds and gives the rest to the knob.
constexpr Bounds rotaryArea (const ComponentPlace& p) noexcept
{
    return { p.bounds.x, p.bounds.y, p.bounds.width, p.bounds.height - p.textBoxHeight };
}

} // namespace kestrova::layout
