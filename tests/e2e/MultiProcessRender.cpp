/*
 * Starts one host per part, each rendering only its track of the same scenario file, with its
 * rank, the rank count and a shared barrier file; each run is then paired with the JSON report it
 * wrote. The other helpers read that report: one plug-in's entry by track name and slot, a
 * parameter's final value by its VST3 ID, and the text a parameter got at load.
 */
#include "tests/e2e/MultiProcessRender.h"

namespace kestrova::test
{
std::vector<RenderResult> renderInProcesses (const juce::File& scenario, const std::vector<ProcessPart>& parts)
{
    const auto dir = scenario.getParentDirectory();
    const auto barrier = dir.getChildFile (scenario.getFileNameWithoutExtension() + "_barrier");
    // Removes any barrier file left by an earlier render of this scenario before the hosts start.
    barrier.deleteFile();
    std::vector<juce::StringArray> argLists;
    std::vector<juce::File> reports;

    for (size_t rank = 0; rank < parts.size(); ++rank)
    {
        reports.push_back (dir.getChildFile (scenario.getFileNameWithoutExtension() + "_" + parts[rank].track + "_report.json"));
        juce::StringArray args { "render", scenario.getFullPathName(), "--only", parts[rank].track,
                                 "--barrier", barrier.getFullPathName(), "--rank", juce::String ((int) rank),
                                 "--ranks", juce::String ((int) parts.size()), "--report", reports.back().getFullPathName() };
        args.addArray (parts[rank].extraArgs);
        argLists.push_back (args);
    }

    const auto runs = runHostsTogether (argLists);
    std::vector<RenderResult> results;

    // Paired by index: run i is read with the report of part i.
    for (size_t i = 0; i < runs.size(); ++i)
        results.push_back ({ runs[i], juce::JSON::parse (reports[i].loadFileAsString()) });

    return results;
}

juce::var reportedPlugin (const juce::var& report, const juce::String& track, int plugin)
{
    if (auto* tracks = report["tracks"].getArray())
        for (auto& t : *tracks)
            if (t["name"].toString() == track)
                return t["plugins"][plugin];

    // An empty var when the report has no tracks or no track of that name.
    return {};
}

juce::var finalParameter (const juce::var& plugin, const juce::String& stringId)
{
    return plugin["finalParameters"][juce::Identifier (vst3IdFor (stringId))];
}

juce::String textAtLoad (const juce::var& plugin, const juce::String& stringId)
{
    // Entries read "id=text": for "attack=5" and "attack" this gives "5", and no match gives an
    // empty string.
    if (auto* applied = plugin["parameters"].getArray())
        for (auto& entry : *applied)
            if (entry.toString().upToFirstOccurrenceOf ("=", false, false) == stringId)
                return entry.toString().fromFirstOccurrenceOf ("=", false, false);

    return {};
}
} // namespace kestrova::test
