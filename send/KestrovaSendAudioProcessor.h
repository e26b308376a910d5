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

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};
} // namespace kestrova::send
