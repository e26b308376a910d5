/*
 * Runs the edition receiver on the shared synced receiver base, with a ducker that can also carve.
 * The constructor looks up the four carve parameters, then starts the receiver over eleven IDs.
 * pushDuckerParameters collects all eight ducker settings into one Settings value. duck feeds the
 * sidechain peak to the level meter before ducking the buffer in place.
 */
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

namespace kestrova::receiver_edition
{
KestrovaReceiverAudioProcessor::KestrovaReceiverAudioProcessor()
    : SyncedReceiverProcessor ("RECEIVE+KestrovaXENRA", createParameterLayout(), kParamSyncLayout)
{

    // These pointers are looked up before startReceiver is called; getParameter returns null for
    // any ID the tree lacks.
    eqCarveParam = parameters.getParameter (ids::eqCarve);
    carveFreqParam = parameters.getParameter (ids::carveFreq);
    carveDepthParam = parameters.getParameter (ids::carveDepth);
    carveWidthParam = parameters.getParameter (ids::carveWidth);

    // The eleven IDs are the seven the first-generation receiver starts with plus the four carve
    // settings.
    startReceiver ({ ids::receiver, ids::syncEnabled, ids::attack, ids::release, ids::amount, ids::threshold,
                     ids::eqCarve, ids::carveFreq, ids::carveDepth, ids::carveWidth, ids::lookahead });
}

KestrovaReceiverAudioProcessor::~KestrovaReceiverAudioProcessor()
{
    stopReceiver();
}

// Adds the four carve IDs to the base's set, so a change to any of them also counts as a ducker
// parameter.
bool KestrovaReceiverAudioProcessor::isDuckerParameter (const juce::String& id) const noexcept
{
    return SyncedReceiverProcessor::isDuckerParameter (id) || id == ids::eqCarve || id == ids::carveFreq
           || id == ids::carveDepth || id == ids::carveWidth;
}

void KestrovaReceiverAudioProcessor::pushDuckerParameters() noexcept
{
    using common::plainValueOf;
    common::Ducker::Settings s;
    s.attackMs = plainValueOf (attackParam);
    s.releaseMs = plainValueOf (releaseParam);
    s.amountDb = plainValueOf (amountParam);
    s.thresholdDb = plainValueOf (thresholdParam);
    // The carve switch is read as a boolean, while the other seven settings are read as plain
    // values.
    s.eqCarve = common::isOn (eqCarveParam);
    s.carveFrequency = plainValueOf (carveFreqParam);
    s.carveDepth = plainValueOf (carveDepthParam);
    s.carveWidth = plainValueOf (carveWidthParam);
    ducker.setParameters (s);
}

void KestrovaReceiverAudioProcessor::prepareGainStage (double sampleRate, int maximumBlockSize)
{
    ducker.prepare (sampleRate, maximumBlockSize);
    // The sidechain meter is reset at the new rate together with the ducker, before the settings
    // are pushed and the ducker is reset.
    sidechainLevelMeter.reset (sampleRate);
    pushDuckerParameters();
    ducker.reset();
}

void KestrovaReceiverAudioProcessor::duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept
{
    // The meter sees the peak and the block length before the ducker changes the buffer.
    sidechainLevelMeter.update (sidechainPeak, buffer.getNumSamples());
    ducker.process (sidechainPeak, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}
} // namespace kestrova::receiver_edition
