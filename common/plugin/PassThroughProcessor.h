/*
 * Audio processor with matching main input and output buses and no processing, editor, saved state
 * or program handling. Its name is the string it was given.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::common
{
// Stereo in, stereo out, audio untouched: the stand-in processor of a deliverable whose engine is
// not built yet.
class PassThroughProcessor : public juce::AudioProcessor
{
public:
    explicit PassThroughProcessor (juce::String nameToShow)
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          name (std::move (nameToShow))
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // The framework hands the input samples in the same buffer the output is read from. Leaving
    // the buffer alone therefore passes the audio through unchanged.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // Since this returns false, hosts do not ask createEditor for an editor.
    bool hasEditor() const override { return false; }
    // One program, always program 0, and selecting a program changes nothing.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Nothing is written, and setStateInformation ignores whatever it is handed.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto& out = layouts.getMainOutputChannelSet();
        // Accepts mono or stereo output, but only when the main input has the same layout.
        return (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo())
               && layouts.getMainInputChannelSet() == out;
    }

private:
    juce::String name;
};
} // namespace kestrova::common
