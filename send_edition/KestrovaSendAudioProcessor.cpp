/*
 * Declares the send edition's parameters and connects them to the voice chain through the hooks
 * that the shared send base calls. The constructor passes the layout to the base, then looks up
 * each parameter by ID once and keeps a reference to it, so the audio callbacks never search the
 * tree. For each block, runVoice copies every parameter into a VoiceSettings through
 * common::finitePlainValue and finiteSwitchValue and runs the chain in place. finishVoiceBlock
 * then publishes the compressor's reduction for the editor. prepareVoice resets that published
 * value and its history before preparing the chain, and voiceBypassed sets it to zero.
 */
#include "send_edition/KestrovaSendAudioProcessor.h"

#include "common/send/SendParameters.h"

namespace kestrova::send_edition
{
namespace
{
using Range = juce::NormalisableRange<float>;

// Every parameter built here gets version hint 1 in its ParameterID; the constructor and the
// editor find it by the ID string alone.
std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name, bool defaultOn)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultOn);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, Range range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue);
}

// The constructor binds its references to what this returns, so each ID it asks for must exist in
// createParameterLayout with exactly this parameter type.
template <typename ParameterType>
ParameterType& find (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return common::parameterById<ParameterType> (tree, id);
}
} // namespace

// The bus and gate parameters come from the shared send code and the rest are added here; the
// editor's attachments and the preset list use these same ID strings.
juce::AudioProcessorValueTreeState::ParameterLayout KestrovaSendAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (common::makeBusParameter ("Send  "));
    layout.add (common::makeGateParameter());
    layout.add (makeSwitch ("compEnabled", "Compressor", false));
    layout.add (makeSwitch ("eqEnabled", "Equalizer", false));
    layout.add (makeSwitch ("compressorFirst", "Compressor First", true));
    layout.add (makeSwitch ("preProcess", "Pre-Process", false));
    layout.add (makeSwitch ("sendBypass", "Send Bypass", false));
    // The threshold is a 0..100 control, not decibels: the compressor maps it linearly, so the
    // default 40 gives -3 - 0.4 × 47 = -21.8 dB.
    layout.add (makeFloat ("compThreshold", "Threshold", Range (0.0f, 100.0f, 0.25f, 1.0f), 40.0f));
    layout.add (makeFloat ("compMakeup", "Makeup Gain", Range (-18.0f, 18.0f, 0.1f, 1.0f), 0.0f));
    layout.add (makeSwitch ("compLimit", "Limit", false));
    // A skew below 1 gives more of the control's travel to the low end of the range, which suits
    // frequency controls such as these.
    layout.add (makeFloat ("lowShelfFreq", "Low Shelf Freq", Range (20.0f, 500.0f, 0.1f, 0.4f), 100.0f));
    layout.add (makeFloat ("lowShelfGain", "Low Shelf Gain", Range (-18.0f, 18.0f, 0.1f, 1.0f), 0.0f));
    layout.add (makeFloat ("peakFreq", "Peak Freq", Range (200.0f, 8000.0f, 1.0f, 0.3f), 1000.0f));
    layout.add (makeFloat ("peakGain", "Peak Gain", Range (-18.0f, 18.0f, 0.1f, 1.0f), 0.0f));
    layout.add (makeFloat ("peakQ", "Peak Bandwidth", Range (0.1f, 10.0f, 0.01f, 0.5f), 0.7f));
    layout.add (makeFloat ("highShelfFreq", "High Shelf Freq", Range (1000.0f, 20000.0f, 1.0f, 0.3f), 8000.0f));
    layout.add (makeFloat ("highShelfGain", "High Shelf Gain", Range (-18.0f, 18.0f, 0.1f, 1.0f), 0.0f));
    return layout;
}

// The base is built first and owns the tree made from createParameterLayout, so every reference
// below binds to a parameter that already exists; they are initialised in the order the header
// declares them.
KestrovaSendAudioProcessor::KestrovaSendAudioProcessor()
    : SendProcessorBase ("SEND+KestrovaXENRA", createParameterLayout()),
      compEnabled (find<juce::AudioParameterBool> (parameters, "compEnabled")),
      eqEnabled (find<juce::AudioParameterBool> (parameters, "eqEnabled")),
      compressorFirst (find<juce::AudioParameterBool> (parameters, "compressorFirst")),
      preProcess (find<juce::AudioParameterBool> (parameters, "preProcess")),
      sendBypass (find<juce::AudioParameterBool> (parameters, "sendBypass")),
      compThreshold (find<juce::AudioParameterFloat> (parameters, "compThreshold")),
      compMakeup (find<juce::AudioParameterFloat> (parameters, "compMakeup")),
      compLimit (find<juce::AudioParameterBool> (parameters, "compLimit")),
      lowShelfFreq (find<juce::AudioParameterFloat> (parameters, "lowShelfFreq")),
      lowShelfGain (find<juce::AudioParameterFloat> (parameters, "lowShelfGain")),
      peakFreq (find<juce::AudioParameterFloat> (parameters, "peakFreq")),
      peakGain (find<juce::AudioParameterFloat> (parameters, "peakGain")),
      peakQ (find<juce::AudioParameterFloat> (parameters, "peakQ")),
      highShelfFreq (find<juce::AudioParameterFloat> (parameters, "highShelfFreq")),
      highShelfGain (find<juce::AudioParameterFloat> (parameters, "highShelfGain"))
{
}

KestrovaSendAudioProcessor::~KestrovaSendAudioProcessor() = default;

// Clearing the history and the published value before preparing the chain keeps a reduction from
// an earlier run off the meter.
void KestrovaSendAudioProcessor::prepareVoice (double sampleRate, int numInputChannels)
{
    gainReductionHistory.reset();
    displayGainReductionDb.store (0.0f, std::memory_order_relaxed);
    voice.prepare (sampleRate, numInputChannels);
}

void KestrovaSendAudioProcessor::runVoice (juce::AudioBuffer<float>& buffer) noexcept
{
    // The settings are rebuilt on the stack for each block, so the chain sees one snapshot of all
    // parameters per block.
    VoiceSettings settings;
    using common::finitePlainValue;
    using common::finiteSwitchValue;
    settings.compressorOn = finiteSwitchValue (compEnabled);
    settings.equaliserOn = finiteSwitchValue (eqEnabled);
    settings.compressorFirst = finiteSwitchValue (compressorFirst);
    settings.compressor = { finitePlainValue (compThreshold), finitePlainValue (compMakeup), finiteSwitchValue (compLimit) };
    // The braced initialiser binds by position, so this order must match the field order of the
    // equaliser settings: low shelf, peak, high shelf, each frequency before its gain.
    settings.equaliser = { finitePlainValue (lowShelfFreq), finitePlainValue (lowShelfGain), finitePlainValue (peakFreq),
                           finitePlainValue (peakGain), finitePlainValue (peakQ), finitePlainValue (highShelfFreq),
                           finitePlainValue (highShelfGain) };
    // All channels of the buffer are processed in place.
    voice.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), settings);
}

void KestrovaSendAudioProcessor::finishVoiceBlock (int numSamples, int delaySamples, bool voiceRanBeforeSend) noexcept
{
    // The reduction is read at the end of the block and stored with the block length, so the
    // history can look back a number of samples rather than a number of blocks.
    const float current = voice.gainReductionDb();
    gainReductionHistory.push (numSamples, current);
    // The history's read position moves every block, whatever the order.
    const float lined = gainReductionHistory.delayed (delaySamples, current);
    // When the voice ran before the send, what the user hears is delayed by delaySamples, so the
    // meter shows the reduction from that far back; otherwise it shows the current value.
    displayGainReductionDb.store (voiceRanBeforeSend ? lined : current, std::memory_order_relaxed);
}

// Publishes zero so the meter rests while no voice processing runs.
void KestrovaSendAudioProcessor::voiceBypassed() noexcept
{
    displayGainReductionDb.store (0.0f, std::memory_order_relaxed);
}
} // namespace kestrova::send_edition
