/*
 * Finds the presets folder, lists its preset files in a fixed order, writes chosen parameters'
 * normalised values as attributes of one XML element, and reads them back through the size-limited
 * untrusted parser before applying them. Writing and applying both use the 0..1 normalised scale,
 * so a preset keeps its meaning when a parameter's range is shown in other units.
 */
#include "common/presets/PresetFiles.h"

#include "common/untrusted/UntrustedXml.h"
#include "platform/SmallFileRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrova::common::presets
{
std::optional<juce::File> presetsFolder (const juce::File& documentsFolder, juce::StringRef folderStem)
{
    // An unknown documents folder gives no presets folder, never one built from an empty path.
    if (documentsFolder.getFullPathName().isEmpty())
        return std::nullopt;

    return documentsFolder.getChildFile (folderStem);
}

juce::File presetFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + fileExtension);
}

std::vector<PresetEntry> listPresets (const juce::File& folder)
{
    // Hidden files count too: a name starting with a dot is an ordinary name elsewhere.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension);

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        // Names are ordered ignoring case; a tie such as "a" against "A" falls back to the exact
        // comparison, so the list order never depends on the file system.
        const auto byCase = a.getFileName().compareIgnoreCase (b.getFileName());
        return byCase != 0 ? byCase < 0 : a.getFileName() < b.getFileName();
    });

    std::vector<PresetEntry> entries;

    // Each id is the sorted position plus 2; a file named only by the extension is skipped but
    // still uses up its position, leaving a gap.
    for (int k = 0; k < files.size(); ++k)
        if (auto name = files[k].getFileName().dropLastCharacters ((int) std::strlen (fileExtension)); name.isNotEmpty())
            entries.push_back ({ k + 2, std::move (name) });

    return entries;
}

juce::String presetText (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids)
{
    juce::ValueTree tree (rootTag);

    for (const auto& id : ids)
        if (auto* p = parameters.getParameter (id))
            tree.setProperty (id, (double) p->getValue(), nullptr);

    // A failed conversion gives empty text, which writePreset treats as failure.
    if (const auto xml = tree.createXml())
        return xml->toString();

    return {};
}

bool writePreset (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids, const juce::File& file)
{
    const auto text = presetText (parameters, ids);
    // Empty text is never written, so a failed conversion leaves an existing file as it was.
    return text.isNotEmpty() && file.replaceWithText (text);
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    const auto bytes = platform::readSmallFile (file.getFullPathName().toStdString(), (size_t) maxPresetFileBytes);

    // A failed read gives no element.
    if (! bytes)
        return nullptr;

    // The same check as the plug-in states get before the recursive parser sees the text.
    return parseUntrustedXml (bytes->data(), bytes->size(), { (size_t) maxPresetFileBytes, kStateXmlLimits.maxTags });
}

int applyPreset (const juce::XmlElement& preset, juce::AudioProcessorValueTreeState& parameters,
                 const juce::StringArray& ids)
{
    int applied = 0;

    for (const auto& id : ids)
    {
        auto* p = parameters.getParameter (id);

        if (p == nullptr || ! preset.hasAttribute (id))
            continue;

        // Text that is not a number reads as 0.
        const auto value = preset.getStringAttribute (id).getDoubleValue();

        if (! std::isfinite (value))
            continue;

        // Out-of-range values are clamped rather than rejected: 1.7 becomes 1.0 and still counts
        // as applied.
        p->setValueNotifyingHost ((float) std::clamp (value, 0.0, 1.0));
        ++applied;
    }

    // Parameters that are missing from the layout or the file, or whose values are not finite, are
    // not counted, so 0 means nothing changed.
    return applied;
}

void applyDefaults (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids)
{
    for (const auto& id : ids)
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (p->getDefaultValue());
}
} // namespace kestrova::common::presets
