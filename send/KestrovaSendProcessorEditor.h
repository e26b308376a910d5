#pragma once

#include "common/editor/EditorParts.h"
#include "common/gui/ChoiceSelectorComponent.h"
#include "common/gui/SidechainMeter.h"
#include "send/CustomLookAndFeel.h"
#include "send/KestrovaSendAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova::send
{
// The first-generation send's narrow window at a fixed 333 x 600: the bus selector, the send's
// level meter with the gate fader over it, the "GATE" caption and the version. It changes its two
// parameters only through the selector and the fader's attachment, and shows the published level
// on every vertical blank.
class KestrovaSendProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit KestrovaSendProcessorEditor (KestrovaSendAudioProcessor& processor);
    ~KestrovaSendProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The vertical-blank callback.
    void refreshMeters();

    // The component that the layout table's `member` names, or null.
    juce::Component* componentFor (juce::StringRef member);

private:
    std::unique_ptr<CustomLookAndFeel> customLookAndFeel;
    std::unique_ptr<common::gui::SendSelectorComponent> sendSelector;
    std::unique_ptr<common::gui::SidechainMeter> inputMeter;
    juce::VBlankAttachment vblankAttachment;
    juce::Slider gateSlider;
    juce::Label gateLabel;
    juce::Label versionLabel;
    KestrovaSendAudioProcessor& processor;
    std::unique_ptr<common::editor::SliderAttachment> gateAttachment;
    common::editor::EditorBackground background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrovaSendProcessorEditor)
};
} // namespace kestrova::send
