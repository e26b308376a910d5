/*
 * Builds the edition receiver's 800 x 600 window. The constructor creates the look, the gain and
 * sidechain meters, the preset menu, seven knobs, the threshold fader, four toggles, the lookahead
 * selector and the links. It attaches them to the processor's parameters by ID and sizes the
 * window last, which places them from the layout table through componentFor. On every vertical
 * blank it reads the chosen meter value, the sidechain level and the receiver status, and repaints
 * once if any of them changed. The destructor stops the callback, drops the attachments, releases
 * the look, then deletes the meters.
 */
#include "receiver_edition/KestrovaReceiverProcessorEditor.h"

#include "common/update/UpdateNotification.h"
#include "common/update/UpdateSettings.h"
#include "receiver_edition/EditorLayout.h"

#include <KestrovaReceiverEditionResources.h>

namespace kestrova::receiver_edition
{
namespace
{
// Looks up embedded data by name for the background, the look and both meters.
const char* lookupResource (const char* name, int& size)
{
    return resources::getNamedResource (name, size);
}

using namespace common::editor;

// This is the manual path handed to common::openManualPage; the first-generation receiver uses
// "/manual".
constexpr const char* manualPath = "/manual-xenra";
} // namespace

// Nine IDs in attribute order: the five shared with the first-generation receiver plus the four
// carve settings. The list is built once because the preset menu holds its address.
const juce::StringArray& getPresetParameterIds()
{
    static const juce::StringArray ids { "attack",      "release",     "amount",      "threshold", "eq_carve",
                                         "carve_freq",  "carve_depth", "carve_width", "lookahead" };
    return ids;
}

// The presets use the same folder as the first-generation receiver's presets, with this receiver's
// nine IDs.
KestrovaReceiverProcessorEditor::KestrovaReceiverProcessorEditor (KestrovaReceiverAudioProcessor& p)
    : AudioProcessorEditor (p),
      background (lookupResource, "kestrovaBGv2_png"),
      processor (p),
      presets (presetMenu, p.parameters, *this, { "KestrovaReceive/Presets", &getPresetParameterIds(), true, {} })
{
    readStatus = [&p] { return common::editor::readReceiverStatus (p, common::updateAvailable()); };
    readUpdateUrl = [] { return common::updateUrl(); };

    customLookAndFeel = std::make_unique<CustomLookAndFeel> (lookupResource);

    vuMeter = std::make_unique<common::gui::VUMeter> (lookupResource);
    vuMeter->backgroundColour = juce::Colour (0xff353335);
    addAndMakeVisible (*vuMeter);

    sidechainMeter = std::make_unique<common::gui::SidechainMeter> (lookupResource);
    addAndMakeVisible (*sidechainMeter);

    // Unlike the first-generation window, there is no save button and no placeholder text here.
    setupPresetMenu (*this, presetMenu, customLookAndFeel.get(), *this);
    presets.refresh();

    // Amount is shown in dB, attack and release in ms. setupBigKnob and setupSmallKnob set
    // text-box widths of 65 and 56, the widths the layout gives these knobs.
    setupBigKnob (amountKnob, " dB");
    setupSmallKnob (attackKnob, " ms");
    setupSmallKnob (releaseKnob, " ms");

    setupSmallKnob (receiverKnob, {});
    // The knob is renamed after setupSmallKnob named it "SmallKnob", so the look's "ReceiveKnob"
    // entry with the detent frame applies. It has a 52 x 18 text box and shows whole numbers.
    receiverKnob.setName ("ReceiveKnob");
    receiverKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 18);
    receiverKnob.setNumDecimalPlacesToDisplay (0);

    // The three carve knobs get the same kind of rename to "CarveKnob" and a 52 x 18 text box.
    for (auto* knob : { &carveFreqKnob, &carveDepthKnob, &carveWidthKnob })
    {
        setupSmallKnob (*knob, {});
        knob->setName ("CarveKnob");
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 18);
    }

    setupFader (*this, thresholdFader, customLookAndFeel.get(), "Threshold");

    // These names are the ones toggleLook checks: "SyncButton" gets the joined or active picture
    // when on, and "MeterSwitch" gets the switch pictures.
    setupToggle (*this, syncButton, customLookAndFeel.get(), "SyncButton");
    setupToggle (*this, bypassButton, customLookAndFeel.get(), "BypassButton");
    setupToggle (*this, carveButton, customLookAndFeel.get(), "CarveButton");
    setupToggle (*this, meterSwitch, customLookAndFeel.get(), "MeterSwitch");

    common::editor::setupLookaheadSelector (*this, lookaheadSelector, customLookAndFeel.get());

    setupLabel (*this, versionLabel, customLookAndFeel.get(), juce::String ("version ") + common::editionReceiverProduct.versionTag);

    setupLabel (*this, manualLink, customLookAndFeel.get(), "Manual");
    manualLink.onClick = [this] { openManualPage(); };

    common::editor::setupUpdateLink (*this, updateLink, customLookAndFeel.get());
    updateLink.onClick = [this] { openUpdatePage(); };

    attackAttachment = attach (processor.parameters, ids::attack, attackKnob);
    releaseAttachment = attach (processor.parameters, ids::release, releaseKnob);
    amountAttachment = attach (processor.parameters, ids::amount, amountKnob);
    thresholdAttachment = attach (processor.parameters, ids::threshold, thresholdFader);
    receiverAttachment = attach (processor.parameters, ids::receiver, receiverKnob);
    carveFreqAttachment = attach (processor.parameters, ids::carveFreq, carveFreqKnob);
    carveDepthAttachment = attach (processor.parameters, ids::carveDepth, carveDepthKnob);
    carveWidthAttachment = attach (processor.parameters, ids::carveWidth, carveWidthKnob);
    syncAttachment = attach (processor.parameters, ids::syncEnabled, syncButton);
    bypassAttachment = attach (processor.parameters, ids::bypass, bypassButton);
    carveAttachment = attach (processor.parameters, ids::eqCarve, carveButton);
    meterSourceAttachment = attach (processor.parameters, ids::meterSource, meterSwitch);
    // The raw value is kept so the meter lambda can read the meter source directly; it is set to
    // null in the destructor.
    meterSourceValue = processor.parameters.getRawParameterValue (ids::meterSource);

    // The selector is attached only when the tree has the lookahead parameter; otherwise
    // lookaheadAttachment stays null.
    if (processor.parameters.getParameter (ids::lookahead) != nullptr)
        lookaheadAttachment = std::make_unique<ComboBoxAttachment> (processor.parameters, ids::lookahead, lookaheadSelector);

    // The sync picture, the selector's states and the update link.
    statusDisplay.showInitial (readStatus());

    // Sizing comes after every component exists, because setSize runs resized(), which needs the
    // meter pointers to be set.
    setSize (layout::editorWidth, layout::editorHeight);
    common::editor::useSoftwareRenderer (*this);
    // The callback is started last, so refreshDisplay never runs on a half-built editor.
    vblankAttachment = juce::VBlankAttachment (this, [this] { refreshDisplay(); });
}

KestrovaReceiverProcessorEditor::~KestrovaReceiverProcessorEditor()
{
    try
    {
        // The callback is stopped first, so no refresh runs while members are being torn down.
        vblankAttachment = juce::VBlankAttachment();
        presetMenu.removeListener (this);

        attackAttachment.reset();
        releaseAttachment.reset();
        amountAttachment.reset();
        thresholdAttachment.reset();
        receiverAttachment.reset();
        // The raw meter-source pointer is cleared along with its attachment; the meter lambda
        // treats null as the gain-reduction source.
        meterSourceAttachment.reset();
        meterSourceValue = nullptr;
        carveFreqAttachment.reset();
        carveDepthAttachment.reset();
        carveWidthAttachment.reset();
        lookaheadAttachment.reset();
        syncAttachment.reset();
        bypassAttachment.reset();
        carveAttachment.reset();

        // The look is released after all attachments are gone and before the meters are deleted.
        clearCustomLookAndFeel();

        // The meters are deleted last; neither is in the look's release list.
        vuMeter.reset();
        sidechainMeter.reset();
    }
    catch (...)
    {
    }
}

// Detaches the custom look from each component that received it, then deletes the look.
void KestrovaReceiverProcessorEditor::clearCustomLookAndFeel()
{
    releaseLookAndFeel ({ &attackKnob, &releaseKnob, &amountKnob, &thresholdFader, &receiverKnob, &meterSwitch,
                          &carveFreqKnob, &carveDepthKnob, &carveWidthKnob, &syncButton, &bypassButton, &carveButton,
                          &versionLabel, &manualLink, &updateLink, &presetMenu, &lookaheadSelector });
    customLookAndFeel.reset();
}

// The big knob uses a 65-pixel text box, and the small knob below uses 56.
void KestrovaReceiverProcessorEditor::setupBigKnob (juce::Slider& slider, const juce::String& suffix)
{
    setupKnob (*this, slider, customLookAndFeel.get(), "BigKnob", 65, suffix);
}

void KestrovaReceiverProcessorEditor::setupSmallKnob (juce::Slider& slider, const juce::String& suffix)
{
    setupKnob (*this, slider, customLookAndFeel.get(), "SmallKnob", 56, suffix);
}

// Maps each of the layout table's nineteen names to its component; the meters give null before
// they are created.
juce::Component* KestrovaReceiverProcessorEditor::componentFor (juce::StringRef member)
{
    return common::editor::findMember (
        {
            { "syncButton", &syncButton },         { "bypassButton", &bypassButton },
            { "receiverKnob", &receiverKnob },     { "sidechainMeter", sidechainMeter.get() },
            { "thresholdFader", &thresholdFader }, { "attackKnob", &attackKnob },
            { "releaseKnob", &releaseKnob },       { "presetMenu", &presetMenu },
            { "vuMeter", vuMeter.get() },          { "meterSwitch", &meterSwitch },
            { "amountKnob", &amountKnob },         { "lookaheadSelector", &lookaheadSelector },
            { "carveButton", &carveButton },       { "carveFreqKnob", &carveFreqKnob },
            { "carveDepthKnob", &carveDepthKnob }, { "carveWidthKnob", &carveWidthKnob },
            { "versionLabel", &versionLabel },     { "updateLink", &updateLink },
            { "manualLink", &manualLink },
        },
        member);
}

// A std::exception thrown during placement is caught and dropped, so components placed before it
// keep their new bounds.
void KestrovaReceiverProcessorEditor::resized()
{
    try
    {
        placeComponents (layout::components, [this] (const char* member) { return componentFor (member); });
    }
    catch (const std::exception&)
    {
    }
}

void KestrovaReceiverProcessorEditor::parentHierarchyChanged()
{
    common::editor::useSoftwareRenderer (*this);
}

void KestrovaReceiverProcessorEditor::paint (juce::Graphics& g)
{
    // A std::exception thrown while drawing the background is caught, so paint never throws.
    try
    {
        background.paint (g, *this);
    }
    catch (const std::exception&)
    {
    }
}

// Each refresh call sits on the left of ||, so all three sources are read on every blank; one
// repaint covers them all.
void KestrovaReceiverProcessorEditor::refreshDisplay()
{
    bool changed = false;

    changed = refreshMeter (vuMeter.get(),
                            [this]
                            {
                                // While bypassed, the needle rests at 0.
                                if (common::isOn (processor.parameters.getParameter (ids::bypass)))
                                    return 0.0f;

                                // For example, a meter-source value of 1 shows carveMeterDb, while
                                // 0 or a null pointer shows gainReductionMeterDb.
                                return meterSourceValue != nullptr && meterSourceValue->load (std::memory_order_relaxed) > 0.5f
                                           ? processor.ducker.carveMeterDb.load (std::memory_order_relaxed)
                                           : processor.ducker.gainReductionMeterDb.load (std::memory_order_relaxed);
                            })
              || changed;

    // The sidechain meter shows the level the processor last published, whether or not bypass is
    // on.
    changed = refreshMeter (sidechainMeter.get(),
                            [this] { return processor.sidechainLevelMeter.publishedLevel.load (std::memory_order_relaxed); })
              || changed;

    // The status is read last; its own change is combined with the meters' changes.
    changed = statusDisplay.update (readStatus()) || changed;

    if (changed)
        paintPendingNow (*this);
}

// Only the preset menu is routed here; lookahead works through its attachment.
void KestrovaReceiverProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetMenu)
        presets.menuChanged();
}

void KestrovaReceiverProcessorEditor::openManualPage()
{
    common::openManualPage (manualPath, browser);
}

// The host takes ownership of the returned editor.
juce::AudioProcessorEditor* KestrovaReceiverAudioProcessor::createEditor()
{
    return new KestrovaReceiverProcessorEditor (*this);
}

// The update URL is read when the link is clicked, through the replaceable reader.
void KestrovaReceiverProcessorEditor::openUpdatePage()
{
    common::openUpdatePage (readUpdateUrl(), browser);
}
} // namespace kestrova::receiver_edition
