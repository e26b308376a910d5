/*
 * Draws one film-strip frame stretched over the component. showFrame ignores a frame equal to the
 * current one, so an unchanged meter asks for no repaint, and it loads a new frame before the
 * repaint that draws it.
 */
#include "common/gui/FilmStripMeter.h"

namespace kestrova::common::gui
{
FilmStripMeter::FilmStripMeter (ResourceLookup resourceLookup, FilmStrip strip, int initialFrame)
    : lookup (resourceLookup), frames (std::move (strip)), currentFrame (initialFrame)
{
}

void FilmStripMeter::loadFrame (int frame) { frames.loadFrame (frame, lookup); }

bool FilmStripMeter::showFrame (int frame)
{
    if (frame == currentFrame)
        return false;
    currentFrame = frame;
    loadFrame (frame);
    repaint();
    return true;
}

void FilmStripMeter::drawCurrentFrame (juce::Graphics& g)
{
    if (const auto* image = frames.frame (currentFrame, lookup))
        g.drawImage (*image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace kestrova::common::gui
