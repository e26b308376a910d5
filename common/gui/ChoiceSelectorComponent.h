#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace kestrova::common::gui
{
// A row of four numbered radio buttons bound to a four-way choice parameter: a click sets the
// parameter, and any change of the parameter (host, automation, a restored state) lights the
// matching button. Buttons are named prefix + index ("Receiver0".."Receiver3"), which is what the
// look-and-feels key their pictures on; the labels above them read "1".."4".
//
// `parameterChanged` may run on the host's audio thread: it only stores the index atomically and
// triggers the selector's own pre-allocated asynchronous update, which sets the buttons on the
// message thread and is cancelled when the selector goes.
class ChoiceSelectorComponent : public juce::Component,
                                public juce::Button::Listener,
                                public juce::AudioProcessorValueTreeState::Listener,
                                private juce::AsyncUpdater
{
public:
    static constexpr int kNumChoices = 4;
    static constexpr int kRadioGroupId = 1001;

    ChoiceSelectorComponent (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                             const juce::String& buttonNamePrefix);
    ~ChoiceSelectorComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    // Asks for the buttons to follow `currentIndex` on the message thread.
    void updateButtonStates();

    juce::ToggleButton& getButton (int index) { return *buttons[index]; }
    juce::Label& getLabel (int index) { return *labels[index]; }
    int getCurrentIndex() const noexcept { return currentIndex.load (std::memory_order_acquire); }

protected:
    // Sets the buttons from `currentIndex`; message thread.
    void handleAsyncUpdate() override;

private:
    juce::OwnedArray<juce::ToggleButton> buttons;
    juce::OwnedArray<juce::Label> labels;
    juce::AudioProcessorValueTreeState& parameters;
    juce::String parameterId;
    // The tree's parameters live as long as the processor, which outlives the selector.
    juce::AudioParameterChoice* const parameter;
    std::atomic<int> currentIndex { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceSelectorComponent)
};

// The first-generation receiver's selector of its receiver number (parameter "receiver").
class ReceiverSelectorComponent : public ChoiceSelectorComponent
{
public:
    ReceiverSelectorComponent (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId)
        : ChoiceSelectorComponent (parameters, parameterId, "Receiver")
    {
    }
};

// The first-generation send's selector of its send number (parameter "bus").
class SendSelectorComponent : public ChoiceSelectorComponent
{
public:
    SendSelectorComponent (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId)
        : ChoiceSelectorComponent (parameters, parameterId, "Send")
    {
    }
};
} // namespace kestrova::common::gui
