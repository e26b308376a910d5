/*
 * Builds and runs the send edition's editor window. The constructor creates the look-and-feel,
 * meters, preset menu and controls, binds each control to its parameter by ID, sizes the window
 * and starts a vertical-blank callback. On each blank, refreshMeters polls the gain reduction and
 * output level that the processor publishes, and repaints at once only when a meter moved. resized
 * places components from layout::components, resolving each member name through componentFor. The
 * destructor takes things apart in dependency order: it stops the callback, detaches the listener
 * and attachments, takes the look-and-feel off every component before deleting it, and finally
 * drops the meters.
 */
#include "send_edition/KestrovaSendProcessorEditor.h"

#include "common/update/UpdateSettings.h"
#include "send_edition/EditorLayout.h"

#include <KestrovaSendEditionResources.h>

namespace kestrova::send_edition
{
namespace
{
using namespace common::editor;

// Adapter passed to the background, look-and-feel and meters so that each loads its images from
// the bundled resources by name; size receives the resource's byte count.
const char* lookupResource (const char* name, int& size)
{
    return resources::getNamedResource (name, size);
}

// The manual page path, handed to common::openManualPage with the replaceable browser launcher.
constexpr const char* manualPath = "/manual-xenra";
} // namespace

// A function-local static, built once on first use and shared by every editor, so the pointer to
// it that the preset menu keeps stays valid.
const juce::StringArray& getPresetParameterIds()
{
    static const juce::StringArray ids { "compEnabled",  "compThreshold", "compMakeup", "compLimit",     "eqEnabled",
                                         "compressorFirst", "lowShelfFreq", "lowShelfGain", "peakFreq",  "peakGain",
                                         "peakQ",        "highShelfFreq", "highShelfGain" };
    return ids;
}

// presets is initialised last, after presetMenu and processor; its options carry the preset
// folder, the ID list and a flag.
KestrovaSendProcessorEditor::KestrovaSendProcessorEditor (KestrovaSendAudioProcessor& p)
    : AudioProcessorEditor (p),
      background (lookupResource, "sendbackgroundtwo_png"),
      processor (p),
      presets (presetMenu, p.parameters, *this, { "KestrovaSend/Presets", &getPresetParameterIds(), true, {} })
{
    // Created first because every setup call below takes its pointer.
    customLookAndFeel = std::make_unique<CustomLookAndFeel> (lookupResource);

    vuMeter = std::make_unique<common::gui::VUMeter> (lookupResource);
    vuMeter->backgroundColour = juce::Colour (0xff353335);
    addAndMakeVisible (*vuMeter);

    inputMeter = std::make_unique<common::gui::SidechainMeter> (lookupResource);
    addAndMakeVisible (*inputMeter);

    // The menu is set up before refresh fills it; comboBoxChanged forwards its changes to presets.
    setupPresetMenu (*this, presetMenu, customLookAndFeel.get(), *this);
    presets.refresh();

    // Big knobs are 65 wide and small ones 56, through the two helpers; a suffix of {} shows a
    // bare number.
    setupBigKnob (compThresholdKnob, {});
    setupBigKnob (compMakeupKnob, " dB");
    setupSmallKnob (lowShelfGainKnob, " dB");
    setupSmallKnob (lowShelfFreqKnob, " Hz");
    setupSmallKnob (peakGainKnob, " dB");
    setupSmallKnob (peakFreqKnob, " Hz");
    setupSmallKnob (peakQKnob, {});
    setupSmallKnob (highShelfGainKnob, " dB");
    setupSmallKnob (highShelfFreqKnob, " Hz");

    // A double-click or an Alt-click puts a gain back to 0 dB.
    for (auto* knob : { &lowShelfGainKnob, &peakGainKnob, &highShelfGainKnob, &compMakeupKnob })
        knob->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    // The bus knob starts as a small knob, then gets its own name, a 52 × 18 text box below it and
    // whole-number display.
    setupSmallKnob (busKnob, {});
    busKnob.setName ("SendKnob");
    busKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 18);
    busKnob.setNumDecimalPlacesToDisplay (0);

    setupFader (*this, gateFader, customLookAndFeel.get(), "Gate");

    auto* lookAndFeel = customLookAndFeel.get();
    setupToggle (*this, compButton, lookAndFeel, "CompButton");
    setupToggle (*this, eqButton, lookAndFeel, "EqButton");
    setupToggle (*this, preProcessButton, lookAndFeel, "PreProcessButton");
    setupToggle (*this, sendBypassButton, lookAndFeel, "SendBypassButton");
    setupToggle (*this, compLimitSwitch, lookAndFeel, "CompLimitSwitch");
    // directionSwitch is attached to compressorFirst below; the name here only selects its look.
    setupToggle (*this, directionSwitch, lookAndFeel, "DirectionSwitch");

    // Both editions carry the same version.
    setupLabel (*this, versionLabel, lookAndFeel, juce::String ("version ") + common::editionReceiverProduct.versionTag);
    setupLabel (*this, manualLink, lookAndFeel, "Manual");
    manualLink.onClick = [this] { openManualPage(); };

    // The attachments come after every control is set up, so each control takes its parameter's
    // current value. The IDs must match createParameterLayout and the shared bus and gate
    // parameters.
    auto& tree = processor.parameters;
    compThresholdAttachment = attach (tree, "compThreshold", compThresholdKnob);
    compMakeupAttachment = attach (tree, "compMakeup", compMakeupKnob);
    lowShelfGainAttachment = attach (tree, "lowShelfGain", lowShelfGainKnob);
    lowShelfFreqAttachment = attach (tree, "lowShelfFreq", lowShelfFreqKnob);
    peakGainAttachment = attach (tree, "peakGain", peakGainKnob);
    peakFreqAttachment = attach (tree, "peakFreq", peakFreqKnob);
    peakQAttachment = attach (tree, "peakQ", peakQKnob);
    highShelfGainAttachment = attach (tree, "highShelfGain", highShelfGainKnob);
    highShelfFreqAttachment = attach (tree, "highShelfFreq", highShelfFreqKnob);
    busAttachment = attach (tree, "bus", busKnob);
    gateAttachment = attach (tree, "gate", gateFader);
    compEnabledAttachment = attach (tree, "compEnabled", compButton);
    eqEnabledAttachment = attach (tree, "eqEnabled", eqButton);
    compLimitAttachment = attach (tree, "compLimit", compLimitSwitch);
    compressorFirstAttachment = attach (tree, "compressorFirst", directionSwitch);
    preProcessAttachment = attach (tree, "preProcess", preProcessButton);
    sendBypassAttachment = attach (tree, "sendBypass", sendBypassButton);

    // setSize triggers resized, which needs the meters and controls created above.
    setSize (layout::editorWidth, layout::editorHeight);
    useSoftwareRenderer (*this);
    // Started last, so refreshMeters never runs before every member it touches exists.
    vblankAttachment = juce::VBlankAttachment (this, [this] { refreshMeters(); });
}

// The whole teardown sits in a try block so that nothing thrown here leaves the destructor.
KestrovaSendProcessorEditor::~KestrovaSendProcessorEditor()
{
    try
    {
        // Replacing the attachment with an empty one stops the callback first, so refreshMeters
        // cannot run on members that are being torn down.
        vblankAttachment = juce::VBlankAttachment();
        presetMenu.removeListener (this);

        // Attachments are reset while their controls still exist.
        for (auto* a : { &compThresholdAttachment, &compMakeupAttachment, &lowShelfGainAttachment, &lowShelfFreqAttachment,
                         &peakGainAttachment, &peakFreqAttachment, &peakQAttachment, &highShelfGainAttachment,
                         &highShelfFreqAttachment, &busAttachment, &gateAttachment })
            a->reset();

        for (auto* a : { &compEnabledAttachment, &eqEnabledAttachment, &compLimitAttachment, &compressorFirstAttachment,
                         &preProcessAttachment, &sendBypassAttachment })
            a->reset();

        // Every component must drop the look-and-feel before it is deleted; JUCE asserts when a
        // look-and-feel dies while still in use.
        clearCustomLookAndFeel();

        vuMeter.reset();
        inputMeter.reset();
    }
    catch (...)
    {
    }
}

// This list must name every component that was given customLookAndFeel, the preset menu included.
void KestrovaSendProcessorEditor::clearCustomLookAndFeel()
{
    releaseLookAndFeel ({ &compThresholdKnob, &compMakeupKnob, &lowShelfGainKnob, &lowShelfFreqKnob, &peakGainKnob,
                          &peakFreqKnob, &peakQKnob, &highShelfGainKnob, &highShelfFreqKnob, &busKnob, &gateFader,
                          &compButton, &eqButton, &preProcessButton, &sendBypassButton, &compLimitSwitch,
                          &directionSwitch, &versionLabel, &manualLink, &presetMenu });
    customLookAndFeel.reset();
}

void KestrovaSendProcessorEditor::setupBigKnob (juce::Slider& slider, const juce::String& suffix)
{
    setupKnob (*this, slider, customLookAndFeel.get(), "BigKnob", 65, suffix);
}

void KestrovaSendProcessorEditor::setupSmallKnob (juce::Slider& slider, const juce::String& suffix)
{
    setupKnob (*this, slider, customLookAndFeel.get(), "SmallKnob", 56, suffix);
}

// The meters are looked up through get(), so their entries give null once the meters are reset.
juce::Component* KestrovaSendProcessorEditor::componentFor (juce::StringRef member)
{
    return common::editor::findMember (
        {
            { "compButton", &compButton },
            { "compThresholdKnob", &compThresholdKnob },
            { "compLimitSwitch", &compLimitSwitch },
            { "presetMenu", &presetMenu },
            { "vuMeter", vuMeter.get() },
            { "compMakeupKnob", &compMakeupKnob },
            { "eqButton", &eqButton },
            { "directionSwitch", &directionSwitch },
            { "lowShelfGainKnob", &lowShelfGainKnob },
            { "peakGainKnob", &peakGainKnob },
            { "highShelfGainKnob", &highShelfGainKnob },
            { "lowShelfFreqKnob", &lowShelfFreqKnob },
            { "peakFreqKnob", &peakFreqKnob },
            { "peakQKnob", &peakQKnob },
            { "highShelfFreqKnob", &highShelfFreqKnob },
            { "preProcessButton", &preProcessButton },
            { "sendBypassButton", &sendBypassButton },
            { "busKnob", &busKnob },
            { "inputMeter", inputMeter.get() },
            { "gateFader", &gateFader },
            { "versionLabel", &versionLabel },
            { "manualLink", &manualLink },
        },
        member);
}

// A std::exception thrown while placing components stops placement there instead of leaving
// resized.
void KestrovaSendProcessorEditor::resized()
{
    try
    {
        // The lambda lets the layout table resolve member names without knowing the editor's
        // fields.
        placeComponents (layout::components, [this] (const char* member) { return componentFor (member); });
    }
    catch (const std::exception&)
    {
    }
}

// Reapplies the renderer choice whenever the parent hierarchy changes, not only in the
// constructor.
void KestrovaSendProcessorEditor::parentHierarchyChanged()
{
    useSoftwareRenderer (*this);
}

// Only the background is painted here; the components paint themselves.
void KestrovaSendProcessorEditor::paint (juce::Graphics& g)
{
    try
    {
        background.paint (g, *this);
    }
    catch (const std::exception&)
    {
    }
}

void KestrovaSendProcessorEditor::refreshMeters()
{
    // Each refreshMeter call reports whether its meter changed, which decides whether to repaint
    // below.
    bool changed = refreshMeter (vuMeter.get(),
                                 [this]
                                 {
                                     // At rest while the compressor is off, whatever was published last.
                                     const auto* on = processor.parameters.getRawParameterValue ("compEnabled");
                                     // The raw value of a boolean parameter is 1 when on and 0
                                     // when off, so 0.5 splits them; a missing parameter reads as
                                     // off.
                                     return on != nullptr && on->load (std::memory_order_relaxed) > 0.5f
                                                ? processor.getDisplayGainReductionDb()
                                                : 0.0f;
                                 });

    // refreshMeter comes before || so it always runs; written as changed || refreshMeter(...), the
    // input meter would be skipped whenever the VU meter had changed.
    changed = refreshMeter (inputMeter.get(), [this] { return processor.getOutputLevel(); }) || changed;

    // Repaints at once only when a meter moved, so an idle editor does no painting work on each
    // blank.
    if (changed)
        paintPendingNow (*this);
}

// Only the preset menu reports here; any other box is ignored.
void KestrovaSendProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetMenu)
        presets.menuChanged();
}

void KestrovaSendProcessorEditor::openManualPage()
{
    common::openManualPage (manualPath, browser);
}

// The processor's createEditor is defined here so that its header does not need the editor's
// header; the host owns the returned editor.
juce::AudioProcessorEditor* KestrovaSendAudioProcessor::createEditor()
{
    return new KestrovaSendProcessorEditor (*this);
}
} // namespace kestrova::send_edition
