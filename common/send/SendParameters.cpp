/*
 * Builds the bus-choice and gate parameters that the send processors share, under the IDs their
 * header defines.
 */
#include "common/send/SendParameters.h"

namespace kestrova::common
{
std::unique_ptr<juce::AudioParameterChoice> makeBusParameter (const juce::String& choicePrefix)
{
    juce::StringArray choices;
    // With prefix "Bus " this gives "Bus 1".."Bus 4"; the default index 0 selects the first.
    for (int i = 1; i <= 4; ++i)
        choices.add (choicePrefix + juce::String (i));
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { kBusParameterId, 1 }, "Send ",
                                                         choices, 0);
}

std::unique_ptr<juce::AudioParameterFloat> makeGateParameter()
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kGateParameterId, 1 }, "Gate",
                                                        juce::NormalisableRange<float> (-60.0f, 0.0f, 1.0f, 1.2f),
                                                        -60.0f);
}
} // namespace kestrova::common
