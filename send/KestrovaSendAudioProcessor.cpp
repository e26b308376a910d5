/*
 * Gives the shared send core its name and a two-parameter layout, with the bus selector first and
 * the gate second.
 */
#include "send/KestrovaSendAudioProcessor.h"

#include "common/send/SendParameters.h"

namespace kestrova::send
{
// The layout is built by a static function so the constructor can create it before the base class
// exists.
juce::AudioProcessorValueTreeState::ParameterLayout KestrovaSendAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (common::makeBusParameter ("Send "));
    layout.add (common::makeGateParameter());
    return layout;
}

KestrovaSendAudioProcessor::KestrovaSendAudioProcessor()
    : SendProcessorBase ("SEND-Kestrova", createParameterLayout())
{
}
} // namespace kestrova::send
