/*
 * Builds the first-generation receiver's 1000 x 600 window. The constructor creates the custom
 * look first, then the selector, meter, preset controls, sliders, labels, links and toggles, and
 * attaches them to the processor's parameters by ID. It sets the size last, which places every
 * component from the layout table through componentFor. A vertical-blank callback polls the
 * receiver status and the gain-reduction value, and repaints only when one of them changed. The
 * destructor undoes all this: callback, listeners, attachments, the look, then the owned selector
 * and meter.
 */
#include "receiver/KestrovaReceiverProcessorEditor.h"

#include "common/update/UpdateNotification.h"
#include "common/update/UpdateSettings.h"
#include "receiver/EditorLayout.h"

#include <KestrovaReceiverResources.h>

namespace kestrova::receiver
{
namespace
{
using namespace common::editor;

// Looks up embedded data by name for the background, the look and the meter; size receives the
// byte count.
const char* lookupResource (const char* name, int& size)
{
    return resources::getNamedResource (name, size);
}

constexpr const char* manualPath = "/manual";
constexpr juce::uint32 saveButtonColour = 0xff2a2a2a;
} // namespace

// The list is built on the first call and returned by reference, because the constructor hands its
// address to the preset menu.
const juce::StringArray& getPresetParameterIds()
{
    static const juce::StringArray ids { "attack", "release", "amount", "threshold", "lookahead" };
    return ids;
}

// The preset menu is given this receiver's five IDs by address; the background draws nothing if
// its picture cannot be decoded.
KestrovaReceiverProcessorEditor::KestrovaReceiverProcessorEditor (KestrovaReceiverAudioProcessor& p)
    : AudioProcessorEditor (p),
      background (lookupResource, "kestrovaBGv2_png", EditorBackground::Undecodable::drawNothing),
      processor (p),
      // Shared with the edition receiver: each loads only its own IDs from the other's files.
      presets (presetMenu, p.parameters, *this, { "KestrovaReceive/Presets", &getPresetParameterIds(), false, {} })
{
    // Both readers are plain members that tests can replace; the constructor's own first read
    // further down already goes through readStatus.
    readStatus = [&p] { return readReceiverStatus (p, common::updateAvailable()); };
    readUpdateUrl = [] { return common::updateUrl(); };

    // The look has to exist before any setup step, since every helper and setupSlider pass
    // customLookAndFeel.get().
    customLookAndFeel = std::make_unique<CustomLookAndFeel> (lookupResource);
    auto* lookAndFeel = customLookAndFeel.get();

    // The selector binds itself to the "receiver" parameter by ID rather than through an
    // attachment member.
    receiverSelector = std::make_unique<common::gui::ReceiverSelectorComponent> (processor.parameters, "receiver");
    receiverSelector->setLookAndFeel (lookAndFeel);
    addAndMakeVisible (*receiverSelector);

    vuMeter = std::make_unique<common::gui::VUMeter> (lookupResource);
    vuMeter->backgroundColour = juce::Colour (0xff353335);
    addAndMakeVisible (*vuMeter);

    // comboBoxChanged forwards this menu's changes to the presets, and the destructor removes the
    // editor as its listener again.
    setupPresetMenu (*this, presetMenu, lookAndFeel, *this, "Select Preset");
    saveButton.setButtonText ("Save");
    saveButton.addListener (this);
    saveButton.setLookAndFeel (lookAndFeel);
    addAndMakeVisible (saveButton);
    saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (saveButtonColour));
    saveButton.setColour (juce::TextButton::textColourOffId, juce::Colour (kWhite));
    // The menu is filled only after it and the save button are fully set up.
    presets.refresh();

    setupSlider (attackKnob, "Attack");
    setupSlider (releaseKnob, "Release");
    setupSlider (amountKnob, "Amount");
    // Threshold takes the fader branch of setupSlider; the other three become rotary knobs.
    setupSlider (thresholdFader, "Threshold");

    setupLabel (attackCaption, "ATTACK");
    setupLabel (releaseCaption, "RELEASE");
    setupLabel (amountCaption, "AMOUNT");
    setupLabel (thresholdCaption, "THRESHOLD");
    setupLabel (syncCaption, "PARAMS SYNC");
    setupLabel (lookaheadCaption, "LOOKAHEAD");
    setupLabel (versionLabel, juce::String ("version ") + common::firstGenerationReceiverProduct.versionTag);

    setupLabel (manualLink, "Manual");
    manualLink.onClick = [this] { openManualPage(); };

    setupUpdateLink (*this, updateLink, lookAndFeel);
    updateLink.onClick = [this] { openUpdatePage(); };

    // The bypass switch shows its text under the picture; its name stays empty.
    bypassButton.setButtonText ("BYPASS");
    // The bypass button toggles on click, and its attachment below keeps the bypass parameter in
    // step with it.
    bypassButton.setClickingTogglesState (true);
    bypassButton.setLookAndFeel (lookAndFeel);
    addAndMakeVisible (bypassButton);

    setupToggle (*this, syncButton, lookAndFeel, "Sync");

    setupLookaheadSelector (*this, lookaheadSelector, lookAndFeel);

    auto& tree = processor.parameters;
    attackAttachment = attach (tree, "attack", attackKnob);
    releaseAttachment = attach (tree, "release", releaseKnob);
    amountAttachment = attach (tree, "amount", amountKnob);
    thresholdAttachment = attach (tree, "threshold", thresholdFader);
    // Every attachment is owned here and reset in the destructor before the look is released.
    bypassAttachment = attach (tree, "bypass", bypassButton);
    syncAttachment = attach (tree, "sync_enabled", syncButton);

    // The selector is attached only when the tree has a "lookahead" parameter; otherwise
    // lookaheadAttachment stays null and its reset in the destructor does nothing.
    if (tree.getParameter ("lookahead") != nullptr)
        lookaheadAttachment = std::make_unique<ComboBoxAttachment> (tree, "lookahead", lookaheadSelector);

    // The sync picture, the selector's states and the update link.
    statusDisplay.showInitial (readStatus());

    // Sizing comes after every component exists, because setSize runs resized(), which looks up
    // each table name through componentFor, and the selector and meter pointers would be null
    // earlier.
    setSize (layout::editorWidth, layout::editorHeight);
    useSoftwareRenderer (*this);
    // The callback is started last, so refreshDisplay never runs on a half-built editor.
    vblankAttachment = juce::VBlankAttachment (this, [this] { refreshDisplay(); });
}

KestrovaReceiverProcessorEditor::~KestrovaReceiverProcessorEditor()
{
    // Any exception thrown during teardown is caught and dropped, so the destructor never throws.
    try
    {
        // The vertical-blank callback is stopped first, so refreshDisplay cannot run on members
        // that are being torn down.
        vblankAttachment = juce::VBlankAttachment();
        presetMenu.removeListener (this);
        saveButton.removeListener (this);

        attackAttachment.reset();
        releaseAttachment.reset();
        amountAttachment.reset();
        thresholdAttachment.reset();
        bypassAttachment.reset();
        syncAttachment.reset();
        lookaheadAttachment.reset();

        // This runs while the selector still exists, because its pointer is in the list the look
        // is released from; the selector and meter are reset only afterwards.
        clearCustomLookAndFeel();

        receiverSelector.reset();
        vuMeter.reset();
    }
    catch (...)
    {
    }
}

// Detaches the custom look from every component that received it before deleting the look, so no
// component keeps a pointer to it.
void KestrovaReceiverProcessorEditor::clearCustomLookAndFeel()
{
    releaseLookAndFeel ({ receiverSelector.get(), &attackKnob, &releaseKnob, &amountKnob, &thresholdFader, &bypassButton,
                          &syncButton, &lookaheadSelector, &attackCaption, &releaseCaption, &amountCaption,
                          &thresholdCaption, &syncCaption, &lookaheadCaption, &versionLabel, &manualLink, &updateLink,
                          &presetMenu, &saveButton });
    customLookAndFeel.reset();
}

// For example, setupSlider (amountKnob, "Amount") takes the knob branch with a " dB" suffix,
// rotary drag and a 70 x 16 text box below, the same 70 and 16 the layout gives that knob;
// "Threshold" returns early as a fader.
void KestrovaReceiverProcessorEditor::setupSlider (juce::Slider& slider, const juce::String& name)
{
    if (name == "Threshold")
    {
        // The attachment replaces the range with the parameter's.
        setupFader (*this, slider, customLookAndFeel.get(), name, 70);
        slider.setRange (-50.0, 0.0);
        return;
    }

    setupKnob (*this, slider, customLookAndFeel.get(), name, 70, name == "Amount" ? " dB" : "");
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
}

void KestrovaReceiverProcessorEditor::setupLabel (juce::Label& label, const juce::String& text)
{
    common::editor::setupLabel (*this, label, customLookAndFeel.get(), text);
}

// Maps each layout name to its component; the two owned pointers give null before they are
// created. All twenty names in the layout table have an entry here.
juce::Component* KestrovaReceiverProcessorEditor::componentFor (juce::StringRef member)
{
    return common::editor::findMember (
        {
            { "receiverSelector", receiverSelector.get() },
            { "presetMenu", &presetMenu },
            { "saveButton", &saveButton },
            { "attackKnob", &attackKnob },
            { "attackCaption", &attackCaption },
            { "releaseKnob", &releaseKnob },
            { "releaseCaption", &releaseCaption },
            { "thresholdFader", &thresholdFader },
            { "thresholdCaption", &thresholdCaption },
            { "amountKnob", &amountKnob },
            { "amountCaption", &amountCaption },
            { "vuMeter", vuMeter.get() },
            { "bypassButton", &bypassButton },
            { "syncButton", &syncButton },
            { "syncCaption", &syncCaption },
            { "lookaheadSelector", &lookaheadSelector },
            { "lookaheadCaption", &lookaheadCaption },
            { "versionLabel", &versionLabel },
            { "updateLink", &updateLink },
            { "manualLink", &manualLink },
        },
        member);
}

// Walks the layout table in order and places each entry on the component componentFor returns for
// its name.
void KestrovaReceiverProcessorEditor::resized()
{
    placeComponents (layout::components, [this] (const char* member) { return componentFor (member); });
}

// The software renderer is applied again every time the editor's parent changes, not only at
// construction.
void KestrovaReceiverProcessorEditor::parentHierarchyChanged()
{
    useSoftwareRenderer (*this);
}

void KestrovaReceiverProcessorEditor::paint (juce::Graphics& g)
{
    background.paint (g, *this);
}

// The status is read first, then the meter; only one repaint follows, and only if either of them
// changed.
void KestrovaReceiverProcessorEditor::refreshDisplay()
{
    bool changed = statusDisplay.update (readStatus());

    // refreshMeter sits on the left of ||, so it runs on every callback even when the status has
    // already changed.
    changed = refreshMeter (vuMeter.get(),
                            [this]
                            {
                                // At rest while bypassed, whatever the ducker published last.
                                return common::isOn (processor.parameters.getParameter ("bypass"))
                                           ? 0.0f
                                           : processor.ducker.gainReductionMeterDb.load (std::memory_order_relaxed);
                            })
              || changed;

    if (changed)
        paintPendingNow (*this);
}

// Only the preset menu is routed here; the lookahead selector works through its attachment.
void KestrovaReceiverProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetMenu)
        presets.menuChanged();
}

// Only the save button is handled here; bypass and sync work through their attachments.
void KestrovaReceiverProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        presets.launchSaveDialog();
}

// Uses the browser member, so the launcher can be swapped out.
void KestrovaReceiverProcessorEditor::openManualPage()
{
    common::openManualPage (manualPath, browser);
}

void KestrovaReceiverProcessorEditor::openUpdatePage()
{
    // The update URL is read when the link is clicked, not stored at construction.
    common::openUpdatePage (readUpdateUrl(), browser);
}

// The host takes ownership of the returned editor.
juce::AudioProcessorEditor* KestrovaReceiverAudioProcessor::createEditor()
{
    return new KestrovaReceiverProcessorEditor (*this);
}
} // namespace kestrova::receiver
