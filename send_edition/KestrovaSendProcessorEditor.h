#pragma once

#include "common/editor/EditorParts.h"
#include "common/gui/ClickableLabel.h"
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "common/presets/PresetMenu.h"
#include "common/update/WebPages.h"
#include "send_edition/CustomLookAndFeel.h"
#include "send_edition/KestrovaSendAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova::send_edition
{
// The parameter IDs a preset of this send holds, in attribute order: the voice processing only,
// so a preset never moves the track to another bus or changes its gate.
const juce::StringArray& getPresetParameterIds();

// The edition send's window at a fixed 800 x 600: compressor and equaliser knobs, the bus knob,
// the gate fader over the input meter, six switches, the gain-reduction needle, presets, version
// and the manual link. It changes parameters only through attachments and the preset menu, and
// polls what the processor publishes on every vertical blank.
class KestrovaSendProcessorEditor : public juce::AudioProcessorEditor, public juce::ComboBox::Listener
{
public:
    explicit KestrovaSendProcessorEditor (KestrovaSendAudioProcessor& processor);
    ~KestrovaSendProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;

    // The vertical-blank callback.
    void refreshMeters();

    // The component that the layout table's `member` names, or null.
    juce::Component* componentFor (juce::StringRef member);

    // Starts the browser for the manual link (tests record instead).
    common::BrowserLauncher browser = common::launchSystemBrowser;

    common::presets::PresetMenu& getPresets() { return presets; }

private:
    using SliderAttachment = common::editor::SliderAttachment;
    using ButtonAttachment = common::editor::ButtonAttachment;

    void setupBigKnob (juce::Slider& slider, const juce::String& suffix);
    void setupSmallKnob (juce::Slider& slider, const juce::String& suffix);
    void openManualPage();
    void clearCustomLookAndFeel();

    juce::VBlankAttachment vblankAttachment;
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<common::gui::VUMeter> vuMeter;
    std::unique_ptr<common::gui::SidechainMeter> inputMeter;
    juce::ComboBox presetMenu;
    juce::Slider compThresholdKnob, compMakeupKnob, lowShelfGainKnob, lowShelfFreqKnob, peakGainKnob, peakFreqKnob,
        peakQKnob, highShelfGainKnob, highShelfFreqKnob, busKnob, gateFader;
    juce::ToggleButton compButton, eqButton, preProcessButton, sendBypassButton, compLimitSwitch, directionSwitch;
    juce::Label versionLabel;
    common::gui::ClickableLabel manualLink;
    std::unique_ptr<SliderAttachment> compThresholdAttachment, compMakeupAttachment, lowShelfGainAttachment,
        lowShelfFreqAttachment, peakGainAttachment, peakFreqAttachment, peakQAttachment, highShelfGainAttachment,
        highShelfFreqAttachment, busAttachment, gateAttachment;
    std::unique_ptr<ButtonAttachment> compEnabledAttachment, eqEnabledAttachment, compLimitAttachment,
        compressorFirstAttachment, preProcessAttachment, sendBypassAttachment;
    common::editor::EditorBackground background;
    KestrovaSendAudioProcessor& processor;
    // After the menu it works on and the processor's tree; its dialog answers do nothing once it
    // is gone (it keeps the save chooser).
    common::presets::PresetMenu presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrovaSendProcessorEditor)
};
} // namespace kestrova::send_edition
