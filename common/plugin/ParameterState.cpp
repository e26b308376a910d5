#include "common/plugin/ParameterState.h"

namespace kestrova::common
{
void writeParameterState (juce::ValueTree state, const juce::Array<juce::AudioProcessorParameter*>& layout,
                          juce::MemoryBlock& destination)
{
    int next = 0;
    for (auto* parameter : layout)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        if (withId == nullptr)
            continue;
        const auto child = state.getChildWithProperty ("id", withId->getParameterID());
        if (! child.isValid())
            continue;
        state.moveChild (state.indexOf (child), next++, nullptr);
    }

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}
} // namespace kestrova::common
