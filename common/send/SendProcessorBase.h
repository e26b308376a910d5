#pragma once

#include "common/dsp/LookaheadDelayLine.h"
#include "common/dsp/LookaheadLatency.h"
#include "common/dsp/PeakHoldMeter.h"
#include "common/plugin/OneProgram.h"
#include "common/send/SendBusLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace kestrova::common
{
// The send core of both generations: bus number, gate, publishing, output meter, lookahead delay
// and latency, lookahead follow and state with "lookaheadMs". The edition adds its voice
// processing through the hooks below; the first generation uses none of them.
class SendProcessorBase : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::Timer,
                          private juce::AsyncUpdater
{
public:
    SendProcessorBase (juce::String pluginName, juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~SendProcessorBase() override;

    const juce::String getName() const override { return pluginName; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override { return index == 0 ? kOnlyProgramName : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Clamps to 0..1000 ms, tells the instance table and reports the latency (capped as the last
    // prepare caps it) at once; the delay line takes the new length at its next block, the saved
    // state at the next save. The host is not told that the state changed: the lookahead follows
    // the receivers, whose own states hold the user's choice, and is taken from them again
    // whenever the send stops.
    void setLookaheadMs (int ms);
    int getCurrentLookaheadMs() const noexcept { return currentLookaheadMs.load (std::memory_order_acquire); }

    // What an editor's level meter shows.
    float getOutputLevel() const noexcept { return outputMeter.getPublishedLevel(); }
    uint32_t getLastProcessTimeMs() const noexcept { return lastProcessTimeMs.load (std::memory_order_relaxed); }
    int getDelaySamples() const noexcept { return delayLine.getDelaySamples(); }

    juce::AudioProcessorValueTreeState parameters;

protected:
    // Voice processing hooks (edition only). runVoice runs once per block, before the peaks are
    // measured when runsVoiceBeforeSend, else on the delayed output.
    virtual void prepareVoice (double sampleRate, int numInputChannels) {}
    virtual bool runsVoiceBeforeSend() const noexcept { return false; }
    virtual void runVoice (juce::AudioBuffer<float>& buffer) noexcept {}
    virtual bool isSendBypassed() const noexcept { return false; }
    virtual void finishVoiceBlock (int numSamples, int delaySamples, bool voiceRanBeforeSend) noexcept {}
    virtual void voiceBypassed() noexcept {}

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    // The latency of a loaded state, from the message thread's queue.
    void handleAsyncUpdate() override;
    // Reports the latency that a loaded state's lookahead waits for, unless the transport plays.
    void applyHeldBackLatency();

    void stampBlock (bool transportPlaying) noexcept;
    void clearExtraOutputs (juce::AudioBuffer<float>& buffer) const noexcept;
    void publishBlock (const juce::AudioBuffer<float>& buffer, int64_t hostPosition) noexcept;
    // A block that the transport played arrived less than 250 ms ago.
    bool isProcessingAudio() const noexcept;
    int busIndex() const noexcept;

    const juce::String pluginName;
    juce::AudioParameterChoice& busParameter;
    juce::AudioParameterFloat& gateParameter;
    SendBusLink busLink;
    PeakHoldMeter outputMeter;
    LookaheadDelayLine delayLine;
    std::atomic<int32_t> currentLookaheadMs { 0 };
    // The millisecond counter at the start of the last block that the transport played (see
    // HostTransport); 0 = never.
    std::atomic<uint32_t> lastProcessTimeMs { 0 };
    // A loaded state brought a lookahead whose latency waits for the message thread, and while the
    // transport plays for it to stop.
    std::atomic<bool> latencyHeldBack { false };
    LookaheadCap lookaheadCap;
    bool listening = false;

    static_assert (std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
};
} // namespace kestrova::common
