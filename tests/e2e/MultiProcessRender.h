#pragma once

#include "tests/tools/HostProcess.h"

namespace kestrova::test
{
// One host process of a multi-process render: the scenario track it renders and any further
// arguments for it (e.g. --after / --loaded to order plug-in creation).
struct ProcessPart
{
    juce::String track;
    juce::StringArray extraArgs;
};

// Renders the given tracks of one scenario, each in its own host process, kept in step block by
// block by a fresh barrier; all processes share one KESTROVA_SHM_PREFIX. Reports are written next
// to the scenario; results come in the order of `parts`.
std::vector<RenderResult> renderInProcesses (const juce::File& scenario, const std::vector<ProcessPart>& parts);

// The plug-in at `plugin` on track `track` of a render report (a null var when absent).
juce::var reportedPlugin (const juce::var& report, const juce::String& track, int plugin);

// A parameter's value after the render, as { "name", "value" (normalised), "text" }, by string ID.
juce::var finalParameter (const juce::var& reportedPlugin, const juce::String& stringId);

// The text a parameter read when the host set it at load (empty when the scenario did not set it).
juce::String textAtLoad (const juce::var& reportedPlugin, const juce::String& stringId);
} // namespace kestrova::test
