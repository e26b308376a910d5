#include "common/presets/PresetFiles.h"

#include "platform/host/HostInformation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrova::common::presets
{
namespace
{
// Our presets are one element deep; anything much deeper is not a preset, and JUCE's parser
// recurses once per level.
constexpr int maxPresetNesting = 16;

// Whether no element of the XML text lies deeper than maxDepth. Reads the text as the parser
// does for what matters here: element starts and ends outside comments, CDATA, processing
// instructions and declarations, with quoted attribute values skipped inside a tag.
bool isXmlNestingWithin (const juce::String& text, int maxDepth)
{
    const auto s = text.toStdString();
    const auto n = s.size();
    int depth = 0;
    size_t i = 0;

    const auto skipPast = [&] (const char* terminator)
    {
        const auto at = s.find (terminator, i);
        i = at == std::string::npos ? n : at + std::strlen (terminator);
    };

    while (i < n)
    {
        if (s[i] != '<')
        {
            ++i;
            continue;
        }

        if (s.compare (i, 4, "<!--") == 0)
        {
            i += 4;
            skipPast ("-->");
        }
        else if (s.compare (i, 9, "<![CDATA[") == 0)
        {
            i += 9;
            skipPast ("]]>");
        }
        else if (i + 1 < n && (s[i + 1] == '?' || s[i + 1] == '!'))
        {
            i += 2;
            skipPast (">");
        }
        else if (i + 1 < n && s[i + 1] == '/')
        {
            --depth;
            i += 2;
            skipPast (">");
        }
        else
        {
            if (++depth > maxDepth)
                return false;

            // To the end of the tag, past quoted values; "/>" closes it at once.
            ++i;
            char quote = 0;

            for (; i < n; ++i)
            {
                const char c = s[i];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (s[i - 1] == '/')
                        --depth;

                    ++i;
                    break;
                }
            }
        }
    }

    return true;
}
} // namespace

std::optional<juce::File> presetsFolder (const juce::File& documentsFolder, juce::StringRef folderStem)
{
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
        const auto byCase = a.getFileName().compareIgnoreCase (b.getFileName());
        return byCase != 0 ? byCase < 0 : a.getFileName() < b.getFileName();
    });

    std::vector<PresetEntry> entries;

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

    if (const auto xml = tree.createXml())
        return xml->toString();

    return {};
}

bool writePreset (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids, const juce::File& file)
{
    const auto text = presetText (parameters, ids);
    return text.isNotEmpty() && file.replaceWithText (text);
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    if (! platform::isRegularFile (file) || file.getSize() > maxPresetFileBytes)
        return nullptr;

    juce::MemoryBlock bytes;

    // The size is checked again on what was read: the file may have grown in between.
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxPresetFileBytes)
        return nullptr;

    const auto text = bytes.toString();

    if (! isXmlNestingWithin (text, maxPresetNesting))
        return nullptr;

    return juce::XmlDocument::parse (text);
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

        const auto value = preset.getStringAttribute (id).getDoubleValue();

        if (! std::isfinite (value))
            continue;

        p->setValueNotifyingHost ((float) std::clamp (value, 0.0, 1.0));
        ++applied;
    }

    return applied;
}

void applyDefaults (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids)
{
    for (const auto& id : ids)
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (p->getDefaultValue());
}
} // namespace kestrova::common::presets
