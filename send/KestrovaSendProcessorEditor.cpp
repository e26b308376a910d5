/*
 * Builds the first-generation send's window, places its controls from the layout table, and shows
 * the processor's output level on the meter at each vertical blank. The controls use the custom
 * look-and-feel, which must outlive them, so the destructor detaches them before freeing it. A
 * set-up step that throws is skipped on its own and does not stop the window from being built.
 */
#include "send/KestrovaSendProcessorEditor.h"

#include "send/EditorLayout.h"

#include <KestrovaSendResources.h>

namespace kestrova::send
{
namespace
{
using namespace common::editor;

// Adapts the generated resource table to the lookup signature taken by the background, the
// look-and-feel and the meter.
const char* lookupResource (const char* name, int& size)
{
    return resources::getNamedResource (name, size);
}

// A set-up step that fails leaves that control as far as it got; the window is built all the same.
template <typename Step>
void tolerate (Step&& step)
{
    try
    {
        step();
    }
    catch (const std::exception&)
    {
    }
}
} // namespace

KestrovaSendProcessorEditor::KestrovaSendProcessorEditor (KestrovaSendAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p), background (lookupResource, "kestrovaSendBGv2_png")
{
    // The look-and-feel is created before any control, so each control can be given it during
    // set-up.
    customLookAndFeel = std::make_unique<CustomLookAndFeel> (lookupResource);
    auto* lookAndFeel = customLookAndFeel.get();

    sendSelector = std::make_unique<common::gui::SendSelectorComponent> (processor.parameters, "bus");
    sendSelector->setLookAndFeel (lookAndFeel);
    addAndMakeVisible (*sendSelector);

    inputMeter = std::make_unique<common::gui::SidechainMeter> (lookupResource);
    addAndMakeVisible (*inputMeter);

    tolerate ([&]
    {
        // Added after the meter, so that its cap is drawn over the meter; the attachment replaces
        // the range with the gate's.
        setupFader (*this, gateSlider, lookAndFeel, "Gate", 70);
        gateSlider.setRange (-60.0, 0.0);
    });
    tolerate ([&] { setupLabel (*this, gateLabel, lookAndFeel, "GATE"); });

    gateAttachment = attach (processor.parameters, "gate", gateSlider);

    tolerate ([&] { setupLabel (*this, versionLabel, lookAndFeel, "version 3.1.0"); });

    // setSize runs after every control exists because it triggers resized(), which places the
    // controls by name.
    setSize (layout::editorWidth, layout::editorHeight);
    useSoftwareRenderer (*this);
    // The vertical-blank callback is attached last, so its first refresh finds the meter already
    // built.
    vblankAttachment = juce::VBlankAttachment (this, [this] { refreshMeters(); });
}

KestrovaSendProcessorEditor::~KestrovaSendProcessorEditor()
{
    // Exceptions are caught here so that none escapes the destructor.
    try
    {
        // The refresh callback and the attachment are removed first, so neither touches the meter
        // or the slider while they are torn down.
        vblankAttachment = juce::VBlankAttachment();
        gateAttachment.reset();

        // No combo box or menu here: taking the look-and-feel off the controls is enough.
        for (auto* c : std::initializer_list<juce::Component*> { sendSelector.get(), &gateSlider, &gateLabel, &versionLabel })
            if (c != nullptr)
                c->setLookAndFeel (nullptr);

        inputMeter.reset();
        sendSelector.reset();
        // The look-and-feel is freed only once no control refers to it.
        customLookAndFeel.reset();
    }
    catch (const std::exception&)
    {
    }
}

juce::Component* KestrovaSendProcessorEditor::componentFor (juce::StringRef member)
{
    return common::editor::findMember (
        {
            { "sendSelector", sendSelector.get() }, { "inputMeter", inputMeter.get() }, { "gateSlider", &gateSlider },
            { "gateLabel", &gateLabel },           { "versionLabel", &versionLabel },
        },
        member);
}

void KestrovaSendProcessorEditor::resized()
{
    // Each table entry's member name is resolved through componentFor, and a failure is swallowed
    // so that resizing never throws.
    tolerate ([this] { placeComponents (layout::components, [this] (const char* member) { return componentFor (member); }); });
}

void KestrovaSendProcessorEditor::parentHierarchyChanged()
{
    useSoftwareRenderer (*this);
}

void KestrovaSendProcessorEditor::paint (juce::Graphics& g)
{
    background.paint (g, *this);
}

void KestrovaSendProcessorEditor::refreshMeters()
{
    // The window is repainted immediately only when refreshMeter returns true.
    if (refreshMeter (inputMeter.get(), [this] { return processor.getOutputLevel(); }))
        paintPendingNow (*this);
}

// The caller takes ownership of the new editor.
juce::AudioProcessorEditor* KestrovaSendAudioProcessor::createEditor()
{
    return new KestrovaSendProcessorEditor (*this);
}
} // namespace kestrova::send
