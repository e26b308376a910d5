/*
 * Saves and restores the parameter tree. Writing reorders the children to follow the layout, and
 * reading drops values that are not finite.
 */
#include "common/plugin/ParameterState.h"

#include <cmath>

namespace kestrova::common
{
void writeParameterState (juce::ValueTree state, const juce::Array<juce::AudioProcessorParameter*>& layout,
                          juce::MemoryBlock& destination)
{
    int next = 0;
    for (auto* parameter : layout)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        // Parameters without an ID have no child to match, so they are skipped.
        if (withId == nullptr)
            continue;
        const auto child = state.getChildWithProperty ("id", withId->getParameterID());
        if (! child.isValid())
            continue;
        // Each matched child moves to the next free front position. Children that match no
        // parameter end up after them.
        state.moveChild (state.indexOf (child), next++, nullptr);
    }

    // When no XML can be made, destination is left as it was.
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::ValueTree readParameterState (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    static const juce::Identifier value ("value");

    for (auto child : tree)
        // Read as the framework reads it when it sets the parameter.
        if (child.hasProperty (value) && ! std::isfinite (static_cast<double> (child.getProperty (value))))
            child.removeProperty (value, nullptr);

    return tree;
}
} // namespace kestrova::common
