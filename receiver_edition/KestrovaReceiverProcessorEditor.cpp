#include "receiver_edition/KestrovaReceiverProcessorEditor.h"

#include "common/update/UpdateNotification.h"
#include "common/update/UpdateSettings.h"
#include "receiver_edition/EditorLayout.h"

#include <KestrovaReceiverEditionResources.h>

namespace kestrova::receiver_edition
{
namespace
{
const char* lookupResource (const char* name, int& size)
{
    return resources::getNamedResource (name, size);
}

constexpr juce::uint32 transparent = 0x00000000;
constexpr juce::uint32 textBoxBackground = 0xff1a1a1a;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 updateLinkColour = 0xff7ee0a1;
constexpr const char* backgroundResource = "kestrovaBGv2_png";
constexpr const char* manualPath = "/manual-xenra";
} // namespace

const juce::StringArray& getPresetParameterIds()
{
    static const juce::StringArray ids { "attack",      "release",     "amount",      "threshold", "eq_carve",
                                         "carve_freq",  "carve_depth", "carve_width", "lookahead" };
    return ids;
}

KestrovaReceiverProcessorEditor::KestrovaReceiverProcessorEditor (KestrovaReceiverAudioProcessor& p)
    : AudioProcessorEditor (p),
      processor (p),
      presets (presetMenu, p.parameters, *this, { "KestrovaReceive/Presets", &getPresetParameterIds(), true, {} })
{
    readStatus = [&p]
    {
        common::editor::ReceiverStatus s;
        s.syncJoined = p.syncManager.isSyncJoined();
        s.processing = p.isProcessingAudio();
        s.lookaheadMatched = p.isLookaheadMatched();
        s.updateAvailable = common::updateAvailable();
        return s;
    };
    readUpdateUrl = [] { return common::updateUrl(); };

    customLookAndFeel = std::make_unique<CustomLookAndFeel> (lookupResource);

    vuMeter = std::make_unique<common::gui::VUMeter> (lookupResource);
    vuMeter->backgroundColour = juce::Colour (0xff353335);
    addAndMakeVisible (*vuMeter);

    sidechainMeter = std::make_unique<common::gui::SidechainMeter> (lookupResource);
    addAndMakeVisible (*sidechainMeter);

    presetMenu.setTextWhenNothingSelected ("MENU");
    presetMenu.addListener (this);
    presetMenu.setColour (juce::ComboBox::backgroundColourId, juce::Colour (transparent));
    presetMenu.setColour (juce::ComboBox::outlineColourId, juce::Colour (transparent));
    presetMenu.setColour (juce::ComboBox::textColourId, juce::Colour (white));
    presetMenu.setLookAndFeel (customLookAndFeel.get());
    addAndMakeVisible (presetMenu);
    presets.refresh();

    setupBigKnob (amountKnob, " dB");
    setupSmallKnob (attackKnob, " ms");
    setupSmallKnob (releaseKnob, " ms");

    setupSmallKnob (receiverKnob, {});
    receiverKnob.setName ("ReceiveKnob");
    receiverKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 18);
    receiverKnob.setNumDecimalPlacesToDisplay (0);

    for (auto* knob : { &carveFreqKnob, &carveDepthKnob, &carveWidthKnob })
    {
        setupSmallKnob (*knob, {});
        knob->setName ("CarveKnob");
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 18);
    }

    thresholdFader.setSliderStyle (juce::Slider::LinearVertical);
    thresholdFader.setName ("Threshold");
    thresholdFader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 16);
    thresholdFader.setTextValueSuffix (" dB");
    thresholdFader.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparent));
    thresholdFader.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (textBoxBackground));
    thresholdFader.setLookAndFeel (customLookAndFeel.get());
    addAndMakeVisible (thresholdFader);

    setupToggle (syncButton, "SyncButton");
    setupToggle (bypassButton, "BypassButton");
    setupToggle (carveButton, "CarveButton");
    setupToggle (meterSwitch, "MeterSwitch");

    lookaheadSelector.setName ("Lookahead");
    lookaheadSelector.getProperties().set (common::gui::FilmStripLookAndFeel::kCompactComboProperty, true);
    lookaheadSelector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (transparent));
    lookaheadSelector.setColour (juce::ComboBox::outlineColourId, juce::Colour (transparent));
    lookaheadSelector.setColour (juce::ComboBox::textColourId, juce::Colour (white));
    lookaheadSelector.setLookAndFeel (customLookAndFeel.get());
    common::editor::addLookaheadItems (lookaheadSelector);
    addAndMakeVisible (lookaheadSelector);

    setupLabel (versionLabel, juce::String ("version ") + common::editionReceiverProduct.versionTag);

    setupLabel (manualLink, "Manual");
    manualLink.onClick = [this] { openManualPage(); };

    setupLabel (updateLink, "update available");
    updateLink.setJustificationType (juce::Justification::centredRight);
    updateLink.setColour (juce::Label::textColourId, juce::Colour (updateLinkColour));
    updateLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    updateLink.onClick = [this] { openUpdatePage(); };

    attackAttachment = attach (ids::attack, attackKnob);
    releaseAttachment = attach (ids::release, releaseKnob);
    amountAttachment = attach (ids::amount, amountKnob);
    thresholdAttachment = attach (ids::threshold, thresholdFader);
    receiverAttachment = attach (ids::receiver, receiverKnob);
    carveFreqAttachment = attach (ids::carveFreq, carveFreqKnob);
    carveDepthAttachment = attach (ids::carveDepth, carveDepthKnob);
    carveWidthAttachment = attach (ids::carveWidth, carveWidthKnob);
    syncAttachment = attach (ids::syncEnabled, syncButton);
    bypassAttachment = attach (ids::bypass, bypassButton);
    carveAttachment = attach (ids::eqCarve, carveButton);
    meterSourceAttachment = attach (ids::meterSource, meterSwitch);
    meterSourceValue = processor.parameters.getRawParameterValue (ids::meterSource);

    if (processor.parameters.getParameter (ids::lookahead) != nullptr)
        lookaheadAttachment = std::make_unique<ComboBoxAttachment> (processor.parameters, ids::lookahead, lookaheadSelector);

    // The sync picture, the selector's states and the update link.
    statusDisplay.showInitial (readStatus());

    setSize (layout::editorWidth, layout::editorHeight);
    common::editor::useSoftwareRenderer (*this);
    vblankAttachment = juce::VBlankAttachment (this, [this] { refreshDisplay(); });
}

KestrovaReceiverProcessorEditor::~KestrovaReceiverProcessorEditor()
{
    try
    {
        vblankAttachment = juce::VBlankAttachment();
        presetMenu.removeListener (this);

        attackAttachment.reset();
        releaseAttachment.reset();
        amountAttachment.reset();
        thresholdAttachment.reset();
        receiverAttachment.reset();
        meterSourceAttachment.reset();
        meterSourceValue = nullptr;
        carveFreqAttachment.reset();
        carveDepthAttachment.reset();
        carveWidthAttachment.reset();
        lookaheadAttachment.reset();
        syncAttachment.reset();
        bypassAttachment.reset();
        carveAttachment.reset();

        clearCustomLookAndFeel();

        vuMeter.reset();
        sidechainMeter.reset();
    }
    catch (...)
    {
    }
}

void KestrovaReceiverProcessorEditor::clearCustomLookAndFeel()
{
    // An open menu still draws with the look-and-feel: it goes first.
    juce::PopupMenu::dismissAllActiveMenus();

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &attackKnob, &releaseKnob, &amountKnob, &thresholdFader, &receiverKnob, &meterSwitch, &carveFreqKnob,
             &carveDepthKnob, &carveWidthKnob, &syncButton, &bypassButton, &carveButton, &versionLabel, &manualLink,
             &updateLink, &presetMenu, &lookaheadSelector })
        c->setLookAndFeel (nullptr);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    customLookAndFeel.reset();
}

void KestrovaReceiverProcessorEditor::setupBigKnob (juce::Slider& slider, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setName ("BigKnob");
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 18);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparent));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (textBoxBackground));

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    slider.setLookAndFeel (customLookAndFeel.get());
    addAndMakeVisible (slider);
}

void KestrovaReceiverProcessorEditor::setupSmallKnob (juce::Slider& slider, const juce::String& suffix)
{
    setupBigKnob (slider, suffix);
    slider.setName ("SmallKnob");
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
}

void KestrovaReceiverProcessorEditor::setupToggle (juce::ToggleButton& button, const juce::String& name)
{
    button.setName (name);
    button.setClickingTogglesState (true);
    button.setLookAndFeel (customLookAndFeel.get());
    addAndMakeVisible (button);
}

void KestrovaReceiverProcessorEditor::setupLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setLookAndFeel (customLookAndFeel.get());
    addAndMakeVisible (label);
}

std::unique_ptr<KestrovaReceiverProcessorEditor::SliderAttachment>
    KestrovaReceiverProcessorEditor::attach (const char* id, juce::Slider& slider)
{
    if (processor.parameters.getParameter (id) == nullptr)
        return nullptr;

    return std::make_unique<SliderAttachment> (processor.parameters, id, slider);
}

std::unique_ptr<KestrovaReceiverProcessorEditor::ButtonAttachment>
    KestrovaReceiverProcessorEditor::attach (const char* id, juce::Button& button)
{
    if (processor.parameters.getParameter (id) == nullptr)
        return nullptr;

    return std::make_unique<ButtonAttachment> (processor.parameters, id, button);
}

juce::Component* KestrovaReceiverProcessorEditor::componentFor (juce::StringRef member)
{
    const std::pair<const char*, juce::Component*> members[] = {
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
    };

    for (const auto& [name, component] : members)
        if (member == juce::StringRef (name))
            return component;

    return nullptr;
}

void KestrovaReceiverProcessorEditor::resized()
{
    try
    {
        for (const auto& place : layout::components)
            if (auto* c = componentFor (place.member))
                c->setBounds (place.bounds.x, place.bounds.y, place.bounds.width, place.bounds.height);
    }
    catch (const std::exception&)
    {
    }
}

void KestrovaReceiverProcessorEditor::parentHierarchyChanged()
{
    common::editor::useSoftwareRenderer (*this);
}

void KestrovaReceiverProcessorEditor::loadBackground()
{
    if (backgroundImage != nullptr)
        return;

    int size = 0;
    const auto* data = lookupResource (backgroundResource, size);

    if (data == nullptr)
        return;

    // Decoded once, even when it fails.
    backgroundImage = std::make_unique<juce::Image> (juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (0, size)));
}

void KestrovaReceiverProcessorEditor::paint (juce::Graphics& g)
{
    try
    {
        loadBackground();

        if (backgroundImage != nullptr && backgroundImage->isValid())
            g.drawImage (*backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        else
            g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }
    catch (const std::exception&)
    {
    }
}

void KestrovaReceiverProcessorEditor::refreshDisplay()
{
    bool changed = false;

    if (vuMeter != nullptr && vuMeter->isShowing())
    {
        float level = 0.0f;

        if (! common::isOn (processor.parameters.getParameter (ids::bypass)))
            level = meterSourceValue != nullptr && meterSourceValue->load (std::memory_order_relaxed) > 0.5f
                        ? processor.ducker.carveMeterDb.load (std::memory_order_relaxed)
                        : processor.ducker.gainReductionMeterDb.load (std::memory_order_relaxed);

        changed = vuMeter->setLevel (level) || changed;
    }

    if (sidechainMeter != nullptr && sidechainMeter->isShowing())
        changed = sidechainMeter->setLevel (processor.sidechainLevelMeter.publishedLevel.load (std::memory_order_relaxed))
                  || changed;

    changed = statusDisplay.update (readStatus()) || changed;

    if (changed)
        common::editor::paintPendingNow (*this);
}

void KestrovaReceiverProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetMenu)
        presets.menuChanged();
}

void KestrovaReceiverProcessorEditor::openManualPage()
{
    common::openManualPage (manualPath, browser);
}

juce::AudioProcessorEditor* KestrovaReceiverAudioProcessor::createEditor()
{
    return new KestrovaReceiverProcessorEditor (*this);
}

void KestrovaReceiverProcessorEditor::openUpdatePage()
{
    common::openUpdatePage (readUpdateUrl(), browser);
}
} // namespace kestrova::receiver_edition
