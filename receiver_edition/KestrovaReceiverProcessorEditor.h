#pragma once

#include "common/editor/EditorParts.h"
#include "common/editor/ReceiverStatusDisplay.h"
#include "common/gui/ClickableLabel.h"
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "common/presets/PresetMenu.h"
#include "common/update/WebPages.h"
#include "receiver_edition/CustomLookAndFeel.h"
#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kestrova::receiver_edition
{
// The parameter IDs a preset of this receiver holds, in attribute order.
const juce::StringArray& getPresetParameterIds();

// The edition receiver's window: film-strip knobs, the threshold fader over the sidechain meter,
// switches, the gain-reduction needle, presets, the lookahead selector, version and links, at a
// fixed 800 x 600. It changes parameters only through attachments and the preset menu, and polls
// what the processor publishes on every vertical blank.
class KestrovaReceiverProcessorEditor : public juce::AudioProcessorEditor, public juce::ComboBox::Listener
{
public:
    explicit KestrovaReceiverProcessorEditor (KestrovaReceiverAudioProcessor& processor);
    ~KestrovaReceiverProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // The vertical-blank callback.
    void refreshDisplay();

    // The component that the layout table's `member` names, or null.
    juce::Component* componentFor (juce::StringRef member);

    // What the refresh reads besides parameters and meters; replaceable so that tests can play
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

    void setupBigKnob (juce::Slider& slider, const juce::String& suffix);
    void setupSmallKnob (juce::Slider& slider, const juce::String& suffix);
    void openManualPage();
    void openUpdatePage();
    void clearCustomLookAndFeel();

    juce::VBlankAttachment vblankAttachment;
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<common::gui::VUMeter> vuMeter;
    std::unique_ptr<common::gui::SidechainMeter> sidechainMeter;
    juce::ComboBox presetMenu;
    juce::Slider amountKnob, attackKnob, releaseKnob, receiverKnob, carveFreqKnob, carveDepthKnob, carveWidthKnob,
        thresholdFader;
    juce::ToggleButton syncButton, bypassButton, carveButton, meterSwitch;
    juce::Label versionLabel;
    common::gui::ClickableLabel manualLink;
    common::gui::ClickableLabel updateLink;
    std::unique_ptr<SliderAttachment> attackAttachment, releaseAttachment, amountAttachment, thresholdAttachment,
        receiverAttachment, carveFreqAttachment, carveDepthAttachment, carveWidthAttachment;
    std::unique_ptr<ButtonAttachment> syncAttachment, bypassAttachment, carveAttachment, meterSourceAttachment;
    std::atomic<float>* meterSourceValue = nullptr;
    juce::ComboBox lookaheadSelector;
    std::unique_ptr<ComboBoxAttachment> lookaheadAttachment;
    common::editor::ReceiverStatusDisplay statusDisplay { syncButton, lookaheadSelector, updateLink };
    common::editor::EditorBackground background;
    KestrovaReceiverAudioProcessor& processor;
    // After the menu it works on and the processor's tree; its dialog answers do nothing once it
    // is gone.
    common::presets::PresetMenu presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrovaReceiverProcessorEditor)
};
} // namespace kestrova::receiver_edition
