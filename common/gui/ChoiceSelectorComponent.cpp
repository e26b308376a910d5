#include "common/gui/ChoiceSelectorComponent.h"

#include "common/gui/FrameRules.h"

namespace kestrova::common::gui
{
ChoiceSelectorComponent::ChoiceSelectorComponent (juce::AudioProcessorValueTreeState& parameterTree,
                                                  const juce::String& boundParameterId,
                                                  const juce::String& buttonNamePrefix)
    : parameters (parameterTree), parameterId (boundParameterId),
      parameter (dynamic_cast<juce::AudioParameterChoice*> (parameterTree.getParameter (boundParameterId)))
{
    for (int i = 0; i < kNumChoices; ++i)
    {
        auto* button = buttons.add (std::make_unique<juce::ToggleButton>());
        button->setClickingTogglesState (true);
        button->setRadioGroupId (kRadioGroupId);
        button->setName (buttonNamePrefix + juce::String (i));
        button->addListener (this);
        addAndMakeVisible (button);

        auto* label = labels.add (std::make_unique<juce::Label> ("label" + juce::String (i), juce::String (i + 1)));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    if (parameter != nullptr)
    {
        const int index = parameter->getIndex();
        currentIndex.store (index, std::memory_order_release);
        if (index >= 0 && index < kNumChoices)
            buttons[index]->setToggleState (true, juce::dontSendNotification);
    }
    parameters.addParameterListener (parameterId, this);
}

ChoiceSelectorComponent::~ChoiceSelectorComponent()
{
    // No new update can be triggered once the listener is gone; a pending one is dropped.
    parameters.removeParameterListener (parameterId, this);
    cancelPendingUpdate();
    for (auto* button : buttons)
        button->removeListener (this);
}

void ChoiceSelectorComponent::resized()
{
    for (int i = 0; i < kNumChoices; ++i)
    {
        const auto column = frames::selectorColumn (getWidth(), getHeight(), kNumChoices, i);
        labels[i]->setBounds (column.label);
        buttons[i]->setBounds (column.button);
    }
}

void ChoiceSelectorComponent::buttonClicked (juce::Button* button)
{
    // The radio group reports the button it switches off as clicked too; only the one switched on
    // is the user's choice (a click never leaves a radio button off).
    const int index = buttons.indexOf (static_cast<juce::ToggleButton*> (button));
    if (index < 0 || ! button->getToggleState())
        return;
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (index)));
    parameter->endChangeGesture();

    currentIndex.store (index, std::memory_order_release);
    updateButtonStates();
}

void ChoiceSelectorComponent::parameterChanged (const juce::String& changedId, float)
{
    // Possibly the audio thread: no allocation, no lock of ours, nothing touched but the atomic.
    if (changedId != parameterId || parameter == nullptr)
        return;
    currentIndex.store (parameter->getIndex(), std::memory_order_release);
    updateButtonStates();
}

void ChoiceSelectorComponent::updateButtonStates() { triggerAsyncUpdate(); }

void ChoiceSelectorComponent::handleAsyncUpdate()
{
    const int index = currentIndex.load (std::memory_order_acquire);
    for (int i = 0; i < kNumChoices; ++i)
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);
}
} // namespace kestrova::common::gui
