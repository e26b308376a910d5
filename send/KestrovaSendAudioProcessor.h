#pragma once

#include "common/send/SendProcessorBase.h"

namespace kestrova::send
{
// The first-generation send: the shared send core with its two parameters, no voice processing.
class KestrovaSendAudioProcessor : public common::SendProcessorBase
{
public:
    KestrovaSendAudioProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
};
} // namespace kestrova::send
