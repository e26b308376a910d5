#pragma once

#include "common/editor/EditorParts.h"
#include "common/editor/ReceiverStatusDisplay.h"
#include "common/gui/ChoiceSelectorComponent.h"
#include "common/gui/ClickableLabel.h"
#include "common/gui/VUMeter.h"
#include "common/presets/PresetMenu.h"
#include "common/update/WebPages.h"
#include "receiver/CustomLookAndFeel.h"
#include "receiver/KestrovaReceiverAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kestrova::receiver
{
// The parameter IDs a preset of this receiver holds, in attribute order: the five it shares with
// the edition receiver, whose presets live in the same folder.
const juce::StringArray& getPresetParameterIds();

// The first-generation receiver's window at a fixed 1000 x 600: the receiver selector, attack and
// release knobs and the threshold fader on the left; presets with their "Save" button and the big
// amount knob in the middle; sync, lookahead, the gain-reduction needle, bypass and the links on
// the right. It changes parameters only through attachments, the selector and the presets, and
// polls what the processor publishes on every vertical blank.
class KestrovaReceiverProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::ComboBox::Listener,
                                        public juce::Button::Listener
{
public:
    explicit KestrovaReceiverProcessorEditor (KestrovaReceiverAudioProcessor& processor);
    ~KestrovaReceiverProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    // The vertical-blank callback.
    void refreshDisplay();

    // The component that the layout table's `member` names, or null.
    juce::Component* componentFor (juce::StringRef member);

    // What the refresh reads besides parameters and the meter; replaceable so that tests can play
    // the sync, the transport, the sends and the update check.
    std::function<common::editor::ReceiverStatus()> readStatus;
    // Reads the update link when it is clicked.
    std::function<juce::String()> readUpdateUrl;
    // Starts the browser for the links.
    common::BrowserLauncher browser = common::launchSystemBrowser;

    common::presets::PresetMenu& getPresets() { return presets; }
    const common::editor::ReceiverStatusDisplay& getStatusDisplay() const { return statusDisplay; }

private:
    using SliderAttachment = common::editor::SliderAttachment;
    using ButtonAttachment = common::editor::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void setupSlider (juce::Slider& slider, const juce::String& name);
    void setupLabel (juce::Label& label, const juce::String& text);
    void openManualPage();
    void openUpdatePage();
    void clearCustomLookAndFeel();

    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<common::gui::VUMeter> vuMeter;
    juce::VBlankAttachment vblankAttachment;
    std::unique_ptr<common::gui::ReceiverSelectorComponent> receiverSelector;
    juce::Slider attackKnob, releaseKnob, amountKnob, thresholdFader;
    juce::Label attackCaption, releaseCaption, amountCaption, thresholdCaption, syncCaption, lookaheadCaption, versionLabel;
    common::gui::ClickableLabel manualLink, updateLink;
    juce::ToggleButton bypassButton, syncButton;
    juce::ComboBox presetMenu, lookaheadSelector;
    juce::TextButton saveButton;
    std::unique_ptr<SliderAttachment> attackAttachment, releaseAttachment, amountAttachment, thresholdAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment, syncAttachment;
    std::unique_ptr<ComboBoxAttachment> lookaheadAttachment;
    common::editor::ReceiverStatusDisplay statusDisplay { syncButton, lookaheadSelector, updateLink };
    common::editor::EditorBackground background;
    KestrovaReceiverAudioProcessor& processor;
    // After the menu it works on and the processor's tree; it keeps the save dialog, whose answers
    // do nothing once it is gone.
    common::presets::PresetMenu presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrovaReceiverProcessorEditor)
};
} // namespace kestrova::receiver
