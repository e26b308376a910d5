#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{
// The framework's own message pump on Linux (what its plug-in message thread runs).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestrova::test
{
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A processor with nothing but the bound choice parameter, and the host's view of it.
class ChoiceProcessor : public juce::AudioProcessor
{
public:
    explicit ChoiceProcessor (const juce::String& id)
        : tree (*this, nullptr, "Parameters",
                { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id,
                                                                juce::StringArray { "1", "2", "3", "4" }, 0) })
    {
        addListener (&host);
    }
    ~ChoiceProcessor() override { removeListener (&host); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }

    const juce::String getName() const override { return "choice"; }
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

    juce::AudioProcessorValueTreeState tree;
    juce::StringArray hostLog;

private:
    struct Host : juce::AudioProcessorListener
    {
        explicit Host (juce::StringArray& hostLog) : log (hostLog) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
            log.add ("value " + juce::String (value, 2));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override
        {
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { log.add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { log.add ("end"); }
        juce::StringArray& log;
    };
    Host host { hostLog };
};
} // namespace kestrova::test
