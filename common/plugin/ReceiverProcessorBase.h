#pragma once

#include "common/dsp/LookaheadDelayLine.h"
#include "common/dsp/LookaheadLatency.h"
#include "common/plugin/OneProgram.h"
#include "common/plugin/ReceiverBusLink.h"
#include "common/plugin/ReceiverParameters.h"
#include "common/untrusted/FiniteParameterValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/sync/ParametersSyncManager.h"

#include <atomic>
#include <initializer_list>

namespace kestrova::common
{
// What both receiver generations share around their gain stage: the bus reading, the lookahead
// delay and its latency rules, the instance table, the receiver number, the process and bypass
// roads, state, timers and the hand-over of parameter changes to the right thread. A generation
// supplies its gain stage and its sync through the hooks below.
class ReceiverProcessorBase : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater,
                              public juce::Timer
{
public:
    ~ReceiverProcessorBase() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override { return name; }
    // No editor until a generation brings its own.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParam; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override { return index == 0 ? kOnlyProgramName : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // Message thread: takes the lookahead (instance table; latency and delay unless the transport
    // plays or a prepare since the change applied it) and tells the host when a user changed it.
    void handleAsyncUpdate() override;
    void timerCallback() override;

    int getLookaheadMs() const noexcept;
    int64_t getLookaheadSamples (double sampleRate) const noexcept;
    // A block that the transport played arrived less than 250 ms ago.
    bool isProcessingAudio() const noexcept;
    bool isLookaheadMatched() noexcept;

    // Runs what parameter changes on other threads left for the message thread (sync on/off,
    // lookahead) and reports a lookahead held back while the transport played once it has
    // stopped. A message-thread timer calls it; tests may call it directly.
    void runPendingMessageThreadWork();

    juce::AudioProcessorValueTreeState parameters;
    // The millisecond counter at the start of the last block that the transport played (see
    // HostTransport); 0 = never. isProcessingAudio looks at this alone.
    std::atomic<uint32_t> lastProcessTimeMs { 0 };

    const LookaheadDelayLine& getDelayLine() const noexcept { return delayLine; }
    ReceiverBusLink& getBusLink() noexcept { return busLink; }

protected:
    ReceiverProcessorBase (juce::String pluginName, juce::AudioProcessorValueTreeState::ParameterLayout layout);

    // The end of a generation's constructor, once its gain stage and sync exist.
    void startReceiver (std::initializer_list<const char*> listenedIds);
    // The start of a generation's destructor, while its gain stage and sync still exist.
    void stopReceiver();

    virtual void prepareGainStage (double sampleRate, int maximumBlockSize) = 0;
    virtual void pushDuckerParameters() noexcept = 0;
    virtual void resetGainStage() noexcept = 0;
    virtual void duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept = 0;
    virtual void onBypassedBlock() noexcept {}
    // attack, release, amount and threshold; a generation adds its own.
    virtual bool isDuckerParameter (const juce::String& parameterID) const noexcept;
    virtual void setSyncEnabled (bool on) = 0;
    virtual void countBlockForSync() noexcept = 0;
    virtual void setSyncNonRealtime (bool offline) noexcept = 0;

    juce::RangedAudioParameter* receiverParam = nullptr;
    juce::RangedAudioParameter* syncEnabledParam = nullptr;
    juce::RangedAudioParameter* bypassParam = nullptr;
    juce::RangedAudioParameter* lookaheadParam = nullptr;
    juce::RangedAudioParameter* attackParam = nullptr;
    juce::RangedAudioParameter* releaseParam = nullptr;
    juce::RangedAudioParameter* amountParam = nullptr;
    juce::RangedAudioParameter* thresholdParam = nullptr;

private:
    class MessageThreadRelay : public juce::Timer
    {
    public:
        explicit MessageThreadRelay (ReceiverProcessorBase& o) : owner (o) {}
        void timerCallback() override { owner.runPendingMessageThreadWork(); }

    private:
        ReceiverProcessorBase& owner;
    };

    void stampProcessedBlock (bool transportPlaying) noexcept;
    void clearExtraOutputs (juce::AudioBuffer<float>& buffer) noexcept;
    // Delays the audio and hands the bus reader its lookahead and how far behind the play head its
    // window lies: the delay less the receiver's own lookahead.
    void delayOwnAudio (juce::AudioBuffer<float>& buffer) noexcept;
    // Reports a latency and makes it the delay of the audio from the next block on, with the bus
    // read `lookaheadSamples` (at most the latency) ahead of the delayed audio.
    void reportLatency (int64_t samples, int64_t lookaheadSamples);
    // The lookahead whose latency this receiver reports and by which it delays its audio: the
    // largest of its own and those of the other receivers that played with it, as the sends
    // follow them. Its own lookahead still sets how far ahead of its audio it reads the bus.
    int sharedLookaheadMs (int ownMs) const noexcept;
    // reportLatency for this own lookahead and the shared one, capped as the last prepare caps.
    void reportLookahead (int ownMs);
    // Timer: takes the other receivers' largest lookahead from the instance table while the
    // transport sends no blocks, and reports the latency that follows from it.
    void followOtherReceivers();

    juce::String name;
    ReceiverBusLink busLink;
    LookaheadDelayLine delayLine;
    std::atomic<bool> duckerParamsDirty { false };
    std::atomic<bool> pendingSyncEnabled { false };
    std::atomic<bool> pendingLookahead { false };
    // A lookahead change met a playing transport and waits for it to stop.
    std::atomic<bool> latencyHeldBack { false };
    // setStateInformation is replacing the tree: the changes it brings are not the user's.
    std::atomic<bool> restoringState { false };
    // The lookahead changed other than by a restored state; the message thread tells the host
    // that the state changed.
    std::atomic<bool> lookaheadEdited { false };
    // Counts the lookahead's changes (a restored state counts as one whatever it brings), and the
    // count that the last prepareToPlay took in: a report queued for a change that a prepare has
    // already applied, with its cap, must not replace the prepared latency.
    std::atomic<uint32_t> lookaheadChanges { 0 };
    std::atomic<uint32_t> lookaheadChangesPrepared { 0 };
    LookaheadCap lookaheadCap;
    // The largest lookahead of the other receivers that played with this one, as last followed.
    std::atomic<int32_t> othersLookaheadMs { 0 };
    // How far the bus is read ahead of the delayed audio, in samples, for the audio thread; stored
    // before the delay it belongs with.
    std::atomic<int32_t> readerLookahead { 0 };
    std::vector<const char*> listened;
    MessageThreadRelay relay { *this };
    bool stopped = false;
};
// A receiver with its generation's parameter sync: the sync hooks of the core, once.
template <size_t NumSynced>
class SyncedReceiverProcessor : public ReceiverProcessorBase
{
public:
    void setSyncEnabled (bool on) override { syncManager.setEnabled (on); }

    ParametersSyncManager<NumSynced> syncManager;

protected:
    SyncedReceiverProcessor (juce::String pluginName, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                             const ParamSyncLayout<NumSynced>& syncLayout)
        : ReceiverProcessorBase (std::move (pluginName), std::move (layout)), syncManager (parameters, syncLayout)
    {
    }

    void countBlockForSync() noexcept override { syncManager.blocksProcessed.fetch_add (1, std::memory_order_relaxed); }
    void setSyncNonRealtime (bool offline) noexcept override { syncManager.setNonRealtime (offline); }
};

// A parameter's value in its own units.
inline float plainValueOf (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr ? finitePlainValue (*p) : 0.0f;
}
} // namespace kestrova::common
