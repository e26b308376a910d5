#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

namespace kestrova::receiver_edition
{
namespace
{
float plainValue (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}
} // namespace

KestrovaReceiverAudioProcessor::KestrovaReceiverAudioProcessor()
    : ReceiverProcessorBase ("RECEIVE+KestrovaXENRA", createParameterLayout()),
      syncManager (parameters, kParamSyncLayout)
{
    // The update notification starts here once it lands.

    attackParam = parameters.getParameter (ids::attack);
    releaseParam = parameters.getParameter (ids::release);
    amountParam = parameters.getParameter (ids::amount);
    thresholdParam = parameters.getParameter (ids::threshold);
    eqCarveParam = parameters.getParameter (ids::eqCarve);
    carveFreqParam = parameters.getParameter (ids::carveFreq);
    carveDepthParam = parameters.getParameter (ids::carveDepth);
    carveWidthParam = parameters.getParameter (ids::carveWidth);

    startReceiver ({ ids::receiver, ids::syncEnabled, ids::attack, ids::release, ids::amount, ids::threshold,
                     ids::eqCarve, ids::carveFreq, ids::carveDepth, ids::carveWidth, ids::lookahead });
}

KestrovaReceiverAudioProcessor::~KestrovaReceiverAudioProcessor()
{
    stopReceiver();
}

bool KestrovaReceiverAudioProcessor::isDuckerParameter (const juce::String& id) const noexcept
{
    return id == ids::attack || id == ids::release || id == ids::amount || id == ids::threshold || id == ids::eqCarve
           || id == ids::carveFreq || id == ids::carveDepth || id == ids::carveWidth;
}

void KestrovaReceiverAudioProcessor::setSyncEnabled (bool on)
{
    syncManager.setEnabled (on);
}

void KestrovaReceiverAudioProcessor::pushDuckerParameters() noexcept
{
    common::Ducker::Settings s;
    s.attackMs = plainValue (attackParam);
    s.releaseMs = plainValue (releaseParam);
    s.amountDb = plainValue (amountParam);
    s.thresholdDb = plainValue (thresholdParam);
    s.eqCarve = common::isOn (eqCarveParam);
    s.carveFrequency = plainValue (carveFreqParam);
    s.carveDepth = plainValue (carveDepthParam);
    s.carveWidth = plainValue (carveWidthParam);
    ducker.setParameters (s);
}

void KestrovaReceiverAudioProcessor::prepareGainStage (double sampleRate, int maximumBlockSize)
{
    ducker.prepare (sampleRate, maximumBlockSize);
    sidechainLevelMeter.reset (sampleRate);
    pushDuckerParameters();
    ducker.reset();
}

void KestrovaReceiverAudioProcessor::duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept
{
    sidechainLevelMeter.update (sidechainPeak, buffer.getNumSamples());
    ducker.process (sidechainPeak, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}
} // namespace kestrova::receiver_edition
