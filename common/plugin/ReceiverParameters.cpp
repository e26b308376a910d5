/*
 * Builds the parameter layout both receiver generations share and works out the skew that centres
 * a control's travel on a chosen value. appendSharedReceiverParameters only appends to a layout
 * the caller owns, so a generation can add its own parameters after these eight. The float
 * parameters carry meta attributes, and the lookahead choice is kept out of host automation.
 */
#include "common/plugin/ReceiverParameters.h"

#include <cmath>

namespace kestrova::common
{
// Centre must lie strictly between start and end for a finite, positive skew. Example: start 0,
// end 100, centre 25 gives log 0.5 / log 0.25 = 0.5, and a centre at the midpoint gives 1, a
// straight control.
float skewForCentre (float start, float end, float centre) noexcept
{
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

void appendSharedReceiverParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                     const juce::String& receiverChoicePrefix)
{
    using namespace receiver_ids;
    // One attribute set serves all four gain-stage floats, so each is flagged as a meta parameter.
    const auto meta = juce::AudioParameterFloatAttributes().withMeta (true);
    juce::StringArray receiverChoices;
    // The labels run from 1 to 4 while the choice index runs from 0 to 3; default index 0 is the
    // first receiver.
    for (int number = 1; number <= 4; ++number)
        receiverChoices.add (receiverChoicePrefix + juce::String (number));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { receiver, 1 }, "Receive ",
                                                              receiverChoices, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { syncEnabled, 1 }, "Sync Parameters", false));
    // The range's third argument is the step and the fourth the skew: 0.5 gives the short times
    // more of the control's travel.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { attack, 1 }, "Attack",
                                                             juce::NormalisableRange<float> (5.0f, 1000.0f, 1.0f, 0.5f),
                                                             70.0f, meta));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { release, 1 }, "Release",
                                                             juce::NormalisableRange<float> (50.0f, 2000.0f, 1.0f, 0.5f),
                                                             400.0f, meta));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { amount, 1 }, "Amount",
                                                             juce::NormalisableRange<float> (0.0f, 40.0f, 0.1f, 0.5f),
                                                             15.0f, meta));
    // A skew above 1 gives the upper end, near 0 dB, more of the travel.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { threshold, 1 }, "Threshold",
                                                             juce::NormalisableRange<float> (-50.0f, 0.0f, 1.0f, 1.2f),
                                                             -35.0f, meta));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypass, 1 }, "Bypass", false));
    // Index 0 is OFF; the labels match the lookahead milliseconds but the index alone is stored.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { lookahead, 1 }, "Lookahead",
        juce::StringArray { "OFF", "50 ms", "100 ms", "200 ms", "500 ms", "1000 ms" }, 0,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));
}
} // namespace kestrova::common
