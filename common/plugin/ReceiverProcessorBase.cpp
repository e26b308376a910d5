#include "common/plugin/ReceiverProcessorBase.h"

#include "bus/BusLayout.h"
#include "bus/ProcessStamp.h"
#include "bus/SaturatingMath.h"
#include "common/dsp/LookaheadLatency.h"
#include "common/plugin/HostPosition.h"
#include "common/plugin/ParameterState.h"
#include "common/untrusted/UntrustedXml.h"

namespace kestrova::common
{
namespace
{
constexpr int kInstanceTableTimerMs = 1000;
// How often work left by other threads is picked up on the message thread.
constexpr int kRelayIntervalMs = 50;

bool onMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

ReceiverProcessorBase::ReceiverProcessorBase (juce::String pluginName,
                                              juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", std::move (layout)),
      name (std::move (pluginName))
{
    receiverParam = parameters.getParameter (receiver_ids::receiver);
    syncEnabledParam = parameters.getParameter (receiver_ids::syncEnabled);
    bypassParam = parameters.getParameter (receiver_ids::bypass);
    lookaheadParam = parameters.getParameter (receiver_ids::lookahead);
    attackParam = parameters.getParameter (receiver_ids::attack);
    releaseParam = parameters.getParameter (receiver_ids::release);
    amountParam = parameters.getParameter (receiver_ids::amount);
    thresholdParam = parameters.getParameter (receiver_ids::threshold);
}

bool ReceiverProcessorBase::isDuckerParameter (const juce::String& id) const noexcept
{
    return id == receiver_ids::attack || id == receiver_ids::release || id == receiver_ids::amount
           || id == receiver_ids::threshold;
}

ReceiverProcessorBase::~ReceiverProcessorBase()
{
    stopReceiver();
}

void ReceiverProcessorBase::startReceiver (std::initializer_list<const char*> listenedIds)
{
    if (receiverParam != nullptr)
        busLink.assignNewInstance (*receiverParam);

    // Listening starts after the automatic number, so that choice is not taken for a user's.
    listened.assign (listenedIds.begin(), listenedIds.end());
    for (const auto* id : listened)
        parameters.addParameterListener (id, this);

    setSyncEnabled (isOn (syncEnabledParam));
    reportLookahead (getLookaheadMs());
    busLink.configureInstanceTable (getLookaheadMs());
    startTimer (kInstanceTableTimerMs);
    relay.startTimer (kRelayIntervalMs);
}

void ReceiverProcessorBase::stopReceiver()
{
    if (stopped)
        return;
    stopped = true;
    relay.stopTimer();
    cancelPendingUpdate();
    stopTimer();
    busLink.releaseInstanceTableEntry();
    for (const auto* id : listened)
        parameters.removeParameterListener (id, this);
}

int ReceiverProcessorBase::getLookaheadMs() const noexcept
{
    if (lookaheadParam == nullptr)
        return 0;
    return lookaheadMsForChoice (finitePlainValue (*lookaheadParam));
}

int64_t ReceiverProcessorBase::getLookaheadSamples (double sampleRate) const noexcept
{
    return lookaheadMsToSamples (getLookaheadMs(), sampleRate);
}

bool ReceiverProcessorBase::isProcessingAudio() const noexcept
{
    return bus::processedRecently (lastProcessTimeMs.load (std::memory_order_relaxed), juce::Time::getMillisecondCounter());
}

int ReceiverProcessorBase::sharedLookaheadMs (int ownMs) const noexcept
{
    return std::max (ownMs, static_cast<int> (othersLookaheadMs.load (std::memory_order_acquire)));
}

bool ReceiverProcessorBase::isLookaheadMatched() noexcept
{
    // The sends follow the shared lookahead: a receiver below it waits for that one.
    return busLink.isLookaheadMatched (sharedLookaheadMs (getLookaheadMs()));
}

void ReceiverProcessorBase::reportLatency (int64_t samples, int64_t lookaheadSamples)
{
    const auto latency = static_cast<int> (std::clamp<int64_t> (samples, 0, std::numeric_limits<int>::max()));
    // A block that takes the new delay reads the bus with the lookahead that belongs to it.
    readerLookahead.store (static_cast<int32_t> (std::clamp<int64_t> (lookaheadSamples, 0, latency)),
                           std::memory_order_release);
    // The audio takes the reported delay from its next block on: a host need not prepare again.
    delayLine.setDelay (latency);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void ReceiverProcessorBase::reportLookahead (int ownMs)
{
    const auto sampleRate = getSampleRate();
    reportLatency (lookaheadCap.reported (sharedLookaheadMs (ownMs), sampleRate), lookaheadCap.reported (ownMs, sampleRate));
}

void ReceiverProcessorBase::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Counted before the value is read: a change between the two is reported again, never lost.
    lookaheadChangesPrepared.store (lookaheadChanges.load (std::memory_order_acquire), std::memory_order_release);
    const auto ms = getLookaheadMs();
    latencyHeldBack.store (false, std::memory_order_release);
    // Every later report of this lookahead's latency keeps to the cap of these blocks.
    const auto own = lookaheadCap.prepare (ms, sampleRate, maximumBlockSize);
    const auto delay = preparedLookaheadSamples (sharedLookaheadMs (ms), sampleRate, maximumBlockSize);
    delayLine.prepare (delay, largestReportableLookaheadSamples (sampleRate, maximumBlockSize));
    busLink.prepare (sampleRate, maximumBlockSize, static_cast<int> (std::min<int64_t> (own, delayLine.getDelaySamples())));
    busLink.setLookaheadMs (ms);
    reportLatency (delay, own);
    setSyncNonRealtime (isNonRealtime());
    prepareGainStage (sampleRate, maximumBlockSize);
}

void ReceiverProcessorBase::stampProcessedBlock (bool transportPlaying) noexcept
{
    // Only played blocks hold the latency and the lookahead selector; every block keeps the
    // instance table's run going.
    if (transportPlaying)
        lastProcessTimeMs.store (bus::processStampFrom (juce::Time::getMillisecondCounter()), std::memory_order_relaxed);
    busLink.notifyProcessed();
}

void ReceiverProcessorBase::clearExtraOutputs (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    for (auto c = getTotalNumInputChannels(); c < std::min (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, n);
}

void ReceiverProcessorBase::delayOwnAudio (juce::AudioBuffer<float>& buffer) noexcept
{
    delayLine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                       getTotalNumInputChannels());
    // The bus window follows the delay and the lookahead, also when a report changed them since
    // the last prepare. Delayed by more than its own lookahead, the receiver reads the voice of
    // the audio it outputs, and that lookahead beyond it, further back by the difference.
    const auto delay = delayLine.getDelaySamples();
    const auto lookahead = std::min (static_cast<int> (readerLookahead.load (std::memory_order_acquire)), delay);
    busLink.setReaderLookahead (lookahead, delay - lookahead);
}

void ReceiverProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto transport = readHostTransport (*this);
    stampProcessedBlock (transport.playing);
    countBlockForSync();
    juce::ScopedNoDenormals noDenormals;
    clearExtraOutputs (buffer);

    delayOwnAudio (buffer);

    if (isOn (bypassParam))
    {
        resetGainStage();
        onBypassedBlock();
        return;
    }
    if (! busLink.isAttached())
        return;

    // Cleared before the push, so a change that lands during it is pushed next block.
    if (duckerParamsDirty.exchange (false))
        pushDuckerParameters();

    const auto peak = busLink.readSidechainPeak (choiceIndex (receiverParam), buffer.getNumChannels(),
                                                 transport.positionSamples, buffer.getNumSamples());
    duck (peak, buffer);
}

void ReceiverProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    stampProcessedBlock (readHostTransport (*this).playing);
    clearExtraOutputs (buffer);
    delayOwnAudio (buffer);
    resetGainStage();
}

void ReceiverProcessorBase::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == receiver_ids::receiver)
    {
        if (receiverParam != nullptr)
            busLink.noteUserChoice (*receiverParam);
    }
    else if (parameterID == receiver_ids::syncEnabled)
    {
        // Host automation may arrive on the audio thread: listener and timer changes wait for
        // the message thread there.
        if (onMessageThread())
            setSyncEnabled (isOn (syncEnabledParam));
        else
            pendingSyncEnabled.store (true);
    }
    else if (parameterID == receiver_ids::lookahead)
    {
        // Not automatable: a host learns of a user's change only as a changed state. The value a
        // restored state brings is none.
        if (! restoringState.load (std::memory_order_relaxed))
            lookaheadEdited.store (true, std::memory_order_release);
        lookaheadChanges.fetch_add (1, std::memory_order_acq_rel);
        if (onMessageThread())
            triggerAsyncUpdate();
        else
            pendingLookahead.store (true);
    }
    else if (isDuckerParameter (parameterID))
    {
        duckerParamsDirty.exchange (true);
    }
}

void ReceiverProcessorBase::runPendingMessageThreadWork()
{
    if (pendingSyncEnabled.exchange (false))
        setSyncEnabled (isOn (syncEnabledParam));
    if (pendingLookahead.exchange (false))
        handleAsyncUpdate();
    else if (latencyHeldBack.load (std::memory_order_acquire) && ! isProcessingAudio())
        handleAsyncUpdate(); // the transport stopped: the lookahead chosen while it played takes effect
}

void ReceiverProcessorBase::handleAsyncUpdate()
{
    if (lookaheadEdited.exchange (false, std::memory_order_acq_rel))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    const auto ms = getLookaheadMs();
    busLink.setLookaheadMs (ms);
    // A prepare since the last change applied it: its latency stands (a host opening a project
    // restores the state and prepares before this queue runs).
    if (lookaheadChanges.load (std::memory_order_acquire) == lookaheadChangesPrepared.load (std::memory_order_acquire))
    {
        latencyHeldBack.store (false, std::memory_order_release);
        return;
    }
    // While the transport plays the latency and the delay hold; they follow once it stops, or at
    // the next prepareToPlay.
    if (isProcessingAudio())
    {
        latencyHeldBack.store (true, std::memory_order_release);
        return;
    }
    latencyHeldBack.store (false, std::memory_order_release);
    reportLookahead (ms);
}

void ReceiverProcessorBase::timerCallback()
{
    busLink.maintain();
    followOtherReceivers();
}

void ReceiverProcessorBase::followOtherReceivers()
{
    // As a send follows: never while the transport plays.
    const auto others = busLink.followOtherReceivers (isProcessingAudio(), othersLookaheadMs.load (std::memory_order_acquire));
    if (! others.has_value())
        return;
    othersLookaheadMs.store (*others, std::memory_order_release);
    // A lookahead change held back for the transport reports this with it once it has stopped.
    if (! latencyHeldBack.load (std::memory_order_acquire))
        reportLookahead (getLookaheadMs());
}

void ReceiverProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    writeParameterState (parameters.copyState(), getParameters(), destData);
}

void ReceiverProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    // The tree's listeners run on this thread, inside replaceState.
    restoringState.store (true, std::memory_order_relaxed);
    if (const auto xml = readStateXml (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (readParameterState (*xml));
    restoringState.store (false, std::memory_order_relaxed);
    // A restore reports its lookahead's latency even when the value stayed.
    lookaheadChanges.fetch_add (1, std::memory_order_acq_rel);

    setSyncEnabled (isOn (syncEnabledParam));
    // The lookahead's latency is reported from the message thread's queue, never inside the
    // host's call: a host may hold a lock there that its latency callback takes too.
    triggerAsyncUpdate();
}

bool ReceiverProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
           && layouts.getMainInputChannelSet() == out;
}
} // namespace kestrova::common
