#pragma once

// A processor that does nothing, for tests that need one to hang parameters or an editor on: every
// pure virtual of the framework's processor answered as "no audio work, no editor, one unnamed
// program, no state". A test class overrides what it needs.

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::test
{
class StubProcessor : public juce::AudioProcessor
{
public:
    // With the framework's default buses (stereo in and out), or the given ones.
    explicit StubProcessor (juce::String processorName) : name (std::move (processorName)) {}
    StubProcessor (juce::String processorName, const BusesProperties& buses)
        : AudioProcessor (buses), name (std::move (processorName))
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const juce::String name;
};
} // namespace kestrova::test
