#pragma once

#include "tools/artwork/ArtworkPlan.h"
#include "tools/artwork/Pictures.h"

#include <juce_graphics/juce_graphics.h>

// The whole window as the editor will show it: the background with a frame of every control placed
// from the layout table, for the contact sheet (the editors themselves do this at run time).

namespace kestrova::artwork
{

juce::Image drawEditorPreview (Bundle bundle, const PictureRenderer& renderer);

} // namespace kestrova::artwork
