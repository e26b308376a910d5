/*
 * Converts a linear peak into the clamped dB level it shows and the matching frame of the
 * 129-frame GATE_ strip.
 */
#include "common/gui/SidechainMeter.h"

#include "common/gui/FrameRules.h"

namespace kestrova::common::gui
{
SidechainMeter::SidechainMeter (ResourceLookup lookup) : FilmStripMeter (lookup, FilmStrip ("GATE_", 5, 129), 0) {}

bool SidechainMeter::setLevel (float linearPeak)
{
    currentDb = frames::sidechainDb (linearPeak, minDb, maxDb);
    return showFrame (frames::sidechainFrame (currentDb, minDb, maxDb));
}
} // namespace kestrova::common::gui
