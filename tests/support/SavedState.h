#pragma once

// For the JUCE tests: what a processor's saved state says, read back from the saved bytes.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kestrova::test
{
// The "id" of every "PARAM" element of the saved state, in the order the bytes hold them (any
// other element shows as its tag name); empty when the state does not read back as the
// framework's binary XML.
inline std::vector<juce::String> savedParameterIds (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    std::vector<juce::String> ids;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        for (const auto* child : xml->getChildIterator())
            ids.push_back (child->hasTagName ("PARAM") ? child->getStringAttribute ("id") : child->getTagName());
    return ids;
}
} // namespace kestrova::test
