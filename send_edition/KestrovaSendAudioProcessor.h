/*
 * Declares the send-edition processor. It overrides the shared base's voice hooks privately, so
 * only the base drives them. It holds references into the base's parameter tree, the voice chain,
 * a gain-reduction history, and an atomic value that the audio thread writes and the editor polls.
 */
#pragma once

#include "common/send/SendProcessorBase.h"
#include "common/untrusted/FiniteParameterValue.h"
#include "send_edition/dsp/GainReductionHistory.h"
#include "send_edition/dsp/VoiceChain.h"

#include <atomic>

namespace kestrova::send_edition
{
// The edition send: the shared send core plus compressor and three-band equaliser on the voice,
// before the send (pre-process) or on the delayed output only.
class KestrovaSendAudioProcessor : public common::SendProcessorBase
{
public:
    KestrovaSendAudioProcessor();
    ~KestrovaSendAudioProcessor() override;

    // Static so that the constructor can hand the layout to the base before any member exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // The compressor's reduction lined up with what the user hears (for the editor).
    float getDisplayGainReductionDb() const noexcept { return displayGainReductionDb.load (std::memory_order_relaxed); }

private:
    void prepareVoice (double sampleRate, int numInputChannels) override;
    // Read fresh on every call, so a change to preProcess moves the voice before or after the send
    // from the next block on.
    bool runsVoiceBeforeSend() const noexcept override { return common::finiteSwitchValue (preProcess); }
    void runVoice (juce::AudioBuffer<float>& buffer) noexcept override;
    bool isSendBypassed() const noexcept override { return common::finiteSwitchValue (sendBypass); }
    void finishVoiceBlock (int numSamples, int delaySamples, bool voiceRanBeforeSend) noexcept override;
    void voiceBypassed() noexcept override;

    // Prepared by prepareVoice and run by runVoice; finishVoiceBlock reads its reduction after
    // each block.
    VoiceChain voice;

    // These are bound once in the constructor to parameters owned by the base's tree and live as
    // long as the processor. Their declaration order sets the order in which they are initialised.
    juce::AudioParameterBool& compEnabled;
    juce::AudioParameterBool& eqEnabled;
    juce::AudioParameterBool& compressorFirst;
    juce::AudioParameterBool& preProcess;
    juce::AudioParameterBool& sendBypass;
    juce::AudioParameterFloat& compThreshold;
    juce::AudioParameterFloat& compMakeup;
    juce::AudioParameterBool& compLimit;
    juce::AudioParameterFloat& lowShelfFreq;
    juce::AudioParameterFloat& lowShelfGain;
    juce::AudioParameterFloat& peakFreq;
    juce::AudioParameterFloat& peakGain;
    juce::AudioParameterFloat& peakQ;
    juce::AudioParameterFloat& highShelfFreq;
    juce::AudioParameterFloat& highShelfGain;

    // Stores each block's reduction so that finishVoiceBlock can read it back delayed by the
    // send's latency.
    GainReductionHistory gainReductionHistory;
    // Written with relaxed stores on the audio thread and read relaxed by
    // getDisplayGainReductionDb; a lone float for a meter needs no ordering with other data.
    std::atomic<float> displayGainReductionDb { 0.0f };
};
} // namespace kestrova::send_edition
