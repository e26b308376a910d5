#include "common/send/SendProcessorBase.h"

#include "bus/InstanceTable.h"
#include "bus/ProcessStamp.h"
#include "common/dsp/LookaheadLatency.h"
#include "common/plugin/HostPosition.h"
#include "common/plugin/ParameterState.h"
#include "common/send/SendGate.h"
#include "common/send/SendParameters.h"
#include "common/untrusted/FiniteParameterValue.h"
#include "common/untrusted/UntrustedXml.h"
#include "platform/Clocks.h"

#include <algorithm>

namespace kestrova::common
{
namespace
{
constexpr int kTimerIntervalMs = 250;
constexpr int kMaxLookaheadMs = bus::kMaxLookaheadMs;

// The largest absolute sample of the first two channels, 0 for a buffer flagged as cleared.
float delayedLevel (const juce::AudioBuffer<float>& buffer) noexcept
{
    return measureBlockPeaks (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                              buffer.hasBeenCleared())
        .maxPeak;
}
} // namespace

SendProcessorBase::SendProcessorBase (juce::String name, juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, kParametersStateType, std::move (layout)),
      pluginName (std::move (name)),
      busParameter (parameterById<juce::AudioParameterChoice> (parameters, kBusParameterId)),
      gateParameter (parameterById<juce::AudioParameterFloat> (parameters, kGateParameterId))
{
    if (auto index = busLink.assignNewInstance())
    {
        busParameter.beginChangeGesture();
        busParameter.setValueNotifyingHost (busParameter.convertTo0to1 (static_cast<float> (*index)));
        busParameter.endChangeGesture();
    }
    // After the automatic choice, so that it does not count as the user's.
    parameters.addParameterListener (kBusParameterId, this);
    listening = true;

    currentLookaheadMs.store (0, std::memory_order_release);
    if (getLatencySamples() != 0)
        setLatencySamples (0);
    startTimer (kTimerIntervalMs);
}

SendProcessorBase::~SendProcessorBase()
{
    cancelPendingUpdate();
    stopTimer();
    busLink.release();
    if (listening)
        parameters.removeParameterListener (kBusParameterId, this);
    delayLine.release();
}

bool SendProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
           && layouts.getMainInputChannelSet() == out;
}

void SendProcessorBase::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    busLink.prepare (sampleRate, maximumBlockSize);
    latencyHeldBack.store (false, std::memory_order_release);

    // The receivers cap their delay at the same number of blocks; a send that followed them
    // uncapped would lead the voice further than their window reaches.
    const int64_t delay = lookaheadCap.prepare (getCurrentLookaheadMs(), sampleRate, maximumBlockSize);
    delayLine.prepare (std::max<int64_t> (delay, 0), largestReportableLookaheadSamples (sampleRate, maximumBlockSize));
    if (delay != getLatencySamples())
        setLatencySamples (static_cast<int> (delay));

    outputMeter.reset (sampleRate);
    outputMeter.publishedLevel.store (0.0f, std::memory_order_relaxed);
    prepareVoice (sampleRate, getTotalNumInputChannels());
}

void SendProcessorBase::stampBlock (bool transportPlaying) noexcept
{
    // Only played blocks hold the lookahead follow and a loaded state's latency; every block keeps
    // the instance table's run going.
    if (transportPlaying)
        lastProcessTimeMs.store (bus::processStampFrom (platform::millisecondCounter()), std::memory_order_relaxed);
    busLink.notifyProcessed();
}

void SendProcessorBase::clearExtraOutputs (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (buffer.hasBeenCleared())
        return;
    const int first = getTotalNumInputChannels();
    const int last = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int ch = first; ch < last; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

void SendProcessorBase::publishBlock (const juce::AudioBuffer<float>& buffer, int64_t hostPosition) noexcept
{
    const int n = buffer.getNumSamples();
    const auto measured = measureBlockPeaks (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), n,
                                             buffer.hasBeenCleared());
    const bool open = isGateOpen (measured.maxPeak, gateThreshold (finitePlainValue (gateParameter)), isSendBypassed());
    busLink.publish (busIndex(), getSampleRate(), hostPosition, n, gatedPeaks (measured, open));
}

void SendProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto transport = readHostTransport (*this);
    stampBlock (transport.playing);
    juce::ScopedNoDenormals noDenormals;
    clearExtraOutputs (buffer);

    const bool voiceFirst = runsVoiceBeforeSend();
    if (voiceFirst)
        runVoice (buffer);

    const bool attached = busLink.isAttached();
    if (attached)
        publishBlock (buffer, transport.positionSamples);

    delayLine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                       getTotalNumInputChannels());

    if (attached)
        outputMeter.update (delayedLevel (buffer), buffer.getNumSamples());

    if (! voiceFirst)
        runVoice (buffer);
    finishVoiceBlock (buffer.getNumSamples(), delayLine.getDelaySamples(), voiceFirst);
}

void SendProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    stampBlock (readHostTransport (*this).playing);
    clearExtraOutputs (buffer);
    delayLine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                       getTotalNumInputChannels());
    // The held level stays; the meter reads 0 while bypassed.
    outputMeter.publishedLevel.store (0.0f, std::memory_order_relaxed);
    voiceBypassed();
}

void SendProcessorBase::parameterChanged (const juce::String& parameterId, float)
{
    if (parameterId == kBusParameterId)
        busLink.noteUserChoice (busIndex());
}

int SendProcessorBase::busIndex() const noexcept
{
    return static_cast<int> (std::nearbyint (finitePlainValue (busParameter)));
}

bool SendProcessorBase::isProcessingAudio() const noexcept
{
    return bus::processedRecently (getLastProcessTimeMs(), platform::millisecondCounter());
}

void SendProcessorBase::timerCallback()
{
    busLink.maintain();
    if (isProcessingAudio())
        return; // the lookahead never changes while the transport plays
    if (auto target = busLink.followReceiverLookahead (getLastProcessTimeMs(), getCurrentLookaheadMs()))
        setLookaheadMs (*target);
    else
        applyHeldBackLatency(); // a state loaded while the transport played
}

void SendProcessorBase::handleAsyncUpdate()
{
    applyHeldBackLatency();
}

void SendProcessorBase::applyHeldBackLatency()
{
    if (latencyHeldBack.load (std::memory_order_acquire) && ! isProcessingAudio())
        setLookaheadMs (getCurrentLookaheadMs());
}

void SendProcessorBase::setLookaheadMs (int ms)
{
    const int v = std::clamp (ms, 0, kMaxLookaheadMs);
    latencyHeldBack.store (false, std::memory_order_release);
    currentLookaheadMs.store (v, std::memory_order_release);
    busLink.setLookaheadMs (v);
    // The live tree is left alone: a host may be copying it for a save on another thread, under a
    // lock this thread does not hold. The value reaches the saved state through the copy below.
    const auto latency = lookaheadCap.reported (v, getSampleRate());
    // The audio takes the reported delay from its next block on: a host need not prepare again.
    delayLine.setDelay (latency);
    if (latency != getLatencySamples())
        setLatencySamples (static_cast<int> (latency));
}

void SendProcessorBase::getStateInformation (juce::MemoryBlock& destination)
{
    // The lookahead goes into the copy: the host may call this from its own thread, and the live
    // tree belongs to the message thread.
    auto state = parameters.copyState();
    state.setProperty (kLookaheadMsProperty, getCurrentLookaheadMs(), nullptr);
    writeParameterState (std::move (state), getParameters(), destination);
}

void SendProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    // A state that replaces the tree brings its own lookahead (0 without one); a refused block
    // re-applies the current one.
    int stored = getCurrentLookaheadMs();
    if (auto xml = readStateXml (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
        {
            const auto loaded = readParameterState (*xml);
            parameters.replaceState (loaded);
            stored = loaded.getProperty (kLookaheadMsProperty, 0);
        }

    // The latency and the delay follow from the message thread's queue, never inside the host's
    // call (a host may hold a lock there that its latency callback takes too); while the
    // transport plays they wait until it stops, or for the next prepareToPlay.
    const int v = std::clamp (stored, 0, kMaxLookaheadMs);
    currentLookaheadMs.store (v, std::memory_order_release);
    busLink.setLookaheadMs (v);
    latencyHeldBack.store (true, std::memory_order_release);
    triggerAsyncUpdate();
}
} // namespace kestrova::common
