#pragma once

namespace kestrova::common::gui
{
// Finds an embedded resource by name ("mediumKnob_00042_png"): its data and size, or nullptr when
// the bundle does not carry it. Each bundle's generated binary data provides one
// (`getNamedResource`); tests hand in fakes.
using ResourceLookup = const char* (*) (const char* resourceName, int& sizeInBytes);
} // namespace kestrova::common::gui
