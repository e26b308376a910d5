#pragma once

// What the editor commands need of the desktop they run on: one implementation on X11, one on
// Windows (GDI).

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova::host
{
// Whether windows can be shown at all (an X display; always on Windows).
bool haveDisplay();

// The window's pixels as the desktop holds them, the embedded plug-in window included (a
// component snapshot on the host side would only see an empty embedding component).
juce::Image grabWindow (juce::Component& window);

// This process's resident memory in kilobytes, or -1 when unknown.
long residentKilobytes();
} // namespace kestrova::host
