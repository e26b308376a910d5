#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova::common
{
inline constexpr const char* kBusParameterId = "bus";
inline constexpr const char* kGateParameterId = "gate";
inline constexpr const char* kLookaheadMsProperty = "lookaheadMs";
inline constexpr const char* kParametersStateType = "Parameters";

// The four-way bus choice: "Send " as the name, choices choicePrefix + "1".."4" (the edition
// writes two blanks, the first generation one).
std::unique_ptr<juce::AudioParameterChoice> makeBusParameter (const juce::String& choicePrefix);

// The gate in dBFS, -60..0, interval 1, skew 1.2, default -60.
std::unique_ptr<juce::AudioParameterFloat> makeGateParameter();

template <typename ParameterType>
ParameterType& parameterById (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* parameter = dynamic_cast<ParameterType*> (tree.getParameter (id));
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace kestrova::common
