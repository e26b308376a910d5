/*
 * Runs the first-generation receiver on the shared synced receiver base. The constructor builds
 * the host parameters and starts the receiver over seven parameter IDs, and the destructor stops
 * it. The gain-stage overrides pass the current attack, release, amount and threshold to the
 * ducker, then run it with each block's sidechain peak.
 */
#include "receiver/KestrovaReceiverAudioProcessor.h"

namespace kestrova::receiver
{
namespace ids = common::receiver_ids;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    common::appendSharedReceiverParameters (layout, "Receive ");
    return layout;
}

KestrovaReceiverAudioProcessor::KestrovaReceiverAudioProcessor()
    : SyncedReceiverProcessor ("RECEIVE-Kestrova", createParameterLayout(), kParamSyncLayout)
{
    // The seven IDs cover the selector, the sync switch, the four ducker settings and lookahead;
    // bypass is not in the list.
    startReceiver ({ ids::receiver, ids::syncEnabled, ids::attack, ids::release, ids::amount, ids::threshold,
                     ids::lookahead });
}

KestrovaReceiverAudioProcessor::~KestrovaReceiverAudioProcessor()
{
    stopReceiver();
}

void KestrovaReceiverAudioProcessor::pushDuckerParameters() noexcept
{
    using common::plainValueOf;
    ducker.setParameters (plainValueOf (attackParam), plainValueOf (releaseParam), plainValueOf (amountParam),
                          plainValueOf (thresholdParam));
}

void KestrovaReceiverAudioProcessor::prepareGainStage (double sampleRate, int maximumBlockSize)
{
    // The ducker is prepared at the new rate and block size, then given the current settings, then
    // reset, in that order.
    ducker.prepare (sampleRate, maximumBlockSize);
    pushDuckerParameters();
    ducker.reset();
}

void KestrovaReceiverAudioProcessor::duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept
{
    // The ducker gets the buffer's own channel pointers, so the gain is applied to the block in
    // place.
    ducker.process (sidechainPeak, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}
} // namespace kestrova::receiver
