// The edition receiver's editor in a real window on a (virtual) display.
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "receiver_edition/EditorLayout.h"
#include "receiver_edition/KestrovaReceiverProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"
#include "tests/support/ReceiverEditorTests.h"

#include <gtest/gtest.h>


namespace kestrova::receiver_edition
{
namespace
{
using common::editor::ReceiverStatus;
using namespace kestrova::test;

// The environment's home folder is where presetsFolder below looks for presets.
auto* const environment = addEditorEnvironment ("rxe");

// Each test gets a processor and its editor in a window; prepare installs a status reader that
// returns the fixture's status member, so tests decide what the editor reads.
class EditorTest : public EditorWindowTest<KestrovaReceiverAudioProcessor, KestrovaReceiverProcessorEditor>
{
protected:
    ReceiverStatus status;

    void prepare (KestrovaReceiverProcessorEditor& e) override { e.readStatus = [this] { return status; }; }

    juce::File presetsFolder() const { return environment->home.getChildFile ("Documents/KestrovaReceive/Presets"); }
};

// Traits that let the shared typed receiver-editor suite run on the edition's processor and
// editor, with this manual path.
struct EditionReceiver
{
    using Processor = KestrovaReceiverAudioProcessor;
    using Editor = KestrovaReceiverProcessorEditor;
    static constexpr const char* manualPath = "/manual-xenra";
};
} // namespace

// Runs every test of the shared suite on the edition under the prefix Edition.
INSTANTIATE_TYPED_TEST_SUITE_P (Edition, ReceiverEditorTest, EditionReceiver);

TEST_F (EditorTest, EveryComponentHasTheBoundsNameAndParameterOfTheTable)
{
    // The editor has a fixed size of 800 by 600.
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << "never set on the editor";

    // Each entry of the layout table is checked against the component the editor returns for that
    // member name, together with its parameter.
    expectComponentTable (*editor, layout::components, [this] (const char* m) { return editor->componentFor (m); },
                          processor.parameters, { "updateLink" });

    const struct
    {
        const char* member;
        const char* text;
    } labels[] = { { "versionLabel", "version X-3.1.0" }, { "manualLink", "Manual" }, { "updateLink", "update available" } };

    for (const auto& l : labels)
        EXPECT_EQ (control<juce::Label> (l.member).getText(), l.text);

    EXPECT_EQ (control<juce::Label> ("versionLabel").getJustificationType(), juce::Justification::centred);

    const struct
    {
        const char* member;
        const char* suffix;
    } suffixes[] = { { "amountKnob", " dB" }, { "attackKnob", " ms" }, { "releaseKnob", " ms" }, { "thresholdFader", " dB" },
                     { "receiverKnob", "" }, { "carveFreqKnob", "" } };

    for (const auto& s : suffixes)
        EXPECT_EQ (control<juce::Slider> (s.member).getTextValueSuffix(), s.suffix) << s.member;

    EXPECT_EQ (control<juce::Slider> ("thresholdFader").getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (control<juce::Slider> ("amountKnob").getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    // The receiver knob shows the choice texts.
    set ("receiver", 2.0f);
    EXPECT_EQ (control<juce::Slider> ("receiverKnob").getTextFromValue (control<juce::Slider> ("receiverKnob").getValue()),
               processor.parameters.getParameter ("receiver")->getCurrentValueAsText());

    auto& presetMenu = control<juce::ComboBox> ("presetMenu");
    // With nothing selected the menu shows the placeholder and its text is empty.
    EXPECT_EQ (presetMenu.getTextWhenNothingSelected(), "MENU");
    EXPECT_EQ (presetMenu.getText(), "");
}

TEST_F (EditorTest, TheVerticalBlankMovesTheMetersFromWhatTheProcessorPublishes)
{
    auto& vu = control<common::gui::VUMeter> ("vuMeter");
    auto& sidechain = control<common::gui::SidechainMeter> ("sidechainMeter");

    // Without any call of ours: the display's vertical blank drives the refresh.
    processor.ducker.gainReductionMeterDb.store (-6.0f);
    processor.sidechainLevelMeter.publishedLevel.store (1.0f);
    // Neither refreshDisplay nor any other refresh is called here, so only the display's vertical
    // blank can move the meters to these frames.
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == 38 && sidechain.getCurrentFrame() == 128; }));

    struct Case
    {
        bool bypass, meterSource;
        float gainReduction, carve, sidechainLevel;
        int vuFrame, sidechainFrame;
    };
    // Without meter_source the VU shows the gain reduction, and with it the carve depth; while
    // bypassed both meters rest at frames 85 and 115 whatever the stored values are.
    const Case cases[] = {
        { false, false, 6.0f, 12.0f, 0.0f, 38, 0 },  // gain reduction
        { false, true, 6.0f, 12.0f, 0.1f, 16, 85 },  // carve depth
        { true, false, 6.0f, 12.0f, 0.5f, 85, 115 }, // bypassed: at rest
        { true, true, 6.0f, 12.0f, 0.5f, 85, 115 },
    };

    for (const auto& c : cases)
    {
        set ("bypass", c.bypass ? 1.0f : 0.0f);
        set ("meter_source", c.meterSource ? 1.0f : 0.0f);
        processor.ducker.gainReductionMeterDb.store (c.gainReduction);
        processor.ducker.carveMeterDb.store (c.carve);
        processor.sidechainLevelMeter.publishedLevel.store (c.sidechainLevel);
        // Called directly so that each case is checked at once, without waiting for a vertical
        // blank.
        editor->refreshDisplay();
        EXPECT_EQ (vu.getCurrentFrame(), c.vuFrame) << c.bypass << c.meterSource;
        EXPECT_EQ (sidechain.getCurrentFrame(), c.sidechainFrame) << c.sidechainLevel;
    }
}

TEST_F (EditorTest, PresetsHoldTheNineSettingsAndLeaveTheRestAlone)
{
    EXPECT_TRUE (presetsFolder().isDirectory()) << "made when the editor opens";

    set ("attack", 120.0f);
    set ("amount", 9.0f);
    set ("carve_depth", 6.0f);
    // Passing the chosen file straight to the result handler saves Calm.preset without opening a
    // dialog.
    editor->getPresets().handleSaveDialogResult (presetsFolder().getChildFile ("Calm"));

    const auto xml = juce::XmlDocument::parse (presetsFolder().getChildFile ("Calm.preset"));
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The StringArray comparison is ordered, so the file must hold exactly the preset parameter
    // IDs, in that order.
    EXPECT_EQ (names, getPresetParameterIds());

    // Default resets the nine and leaves receiver, sync, bypass and meter source.
    set ("receiver", 3.0f);
    set ("sync_enabled", 1.0f);
    set ("bypass", 1.0f);
    set ("meter_source", 1.0f);
    auto& menu = control<juce::ComboBox> ("presetMenu");
    // Item 1 is Default; the load completes later, so the test waits until attack has left 120.
    menu.setSelectedId (1);
    runUntil ([&] { return plain ("attack") != 120.0f; });

    for (const auto& id : getPresetParameterIds())
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    EXPECT_EQ (plain ("receiver"), 3.0f);
    EXPECT_EQ (plain ("sync_enabled"), 1.0f);
    EXPECT_EQ (plain ("bypass"), 1.0f);
    EXPECT_EQ (plain ("meter_source"), 1.0f);

    // Loading "Calm" brings the saved values back.
    menu.setSelectedId (2);
    runUntil ([&] { return plain ("attack") == 120.0f; });
    EXPECT_NEAR (plain ("attack"), 120.0f, 0.01f);
    EXPECT_NEAR (plain ("amount"), 9.0f, 0.01f);
    EXPECT_NEAR (plain ("carve_depth"), 6.0f, 0.01f);
    // receiver is not one of the preset parameters, so loading leaves it at 3.
    EXPECT_EQ (plain ("receiver"), 3.0f);
}

TEST_F (EditorTest, OverwritingAPresetAsksAndHonoursTheAnswerEvenAfterTheEditorClosed)
{
    const auto calm = presetsFolder().getChildFile ("Calm.preset");

    struct Case
    {
        const char* answer;
        bool closeFirst;
        bool replaced;
    };
    // Yes replaces the file and No keeps it; Yes pressed after the editor has closed is expected
    // to leave the old text.
    const Case cases[] = { { "Yes", false, true }, { "No", false, false }, { "Yes", true, false } };

    for (const auto& c : cases)
    {
        // A previous case may have closed the editor, so it is reopened before asking again.
        if (editor == nullptr)
            openEditor();

        // Known contents, so that any replacement can be detected.
        calm.replaceWithText ("old");
        editor->getPresets().handleSaveDialogResult (calm);
        juce::AlertWindow* box = nullptr;
        ASSERT_TRUE (runUntil ([&] { return (box = openQuestion()) != nullptr && box->isShowing(); })) << c.answer;
        EXPECT_EQ (box->getName(), "Overwrite File?");

        if (c.closeFirst)
            closeEditor();

        press (*box, c.answer);
        ASSERT_TRUE (runUntil ([&] { return openQuestion() == nullptr; }));
        // A replacement is awaited as long as a busy machine needs; its absence is looked for a moment.
        const auto replaced = [&] { return calm.loadFileAsString() != "old"; };
        EXPECT_EQ (c.replaced ? runUntil (replaced) : runUntil (replaced, 200), c.replaced)
            << c.answer << " closed first: " << c.closeFirst;
    }
}

// "Save Preset..." through the framework's own dialog (the one used where the system has none).
TEST_F (EditorTest, SavePresetOpensTheDialogInThePresetsFolderAndSavesTheNameTyped)
{
    // The test needs the framework's dialog inside this process, which is used only when the
    // platform offers none.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's dialog runs in another process";

    auto& menu = control<juce::ComboBox> ("presetMenu");
    menu.setSelectedId (common::presets::PresetMenu::saveItemId);
    juce::FileBrowserComponent* browser = nullptr;
    ASSERT_TRUE (runUntil ([&] { return (browser = openSaveDialog()) != nullptr; }));
    // Choosing the save item does not leave it selected; the menu returns to no selection.
    EXPECT_EQ (menu.getSelectedId(), 0) << "the menu shows MENU again";
    EXPECT_EQ (browser->getRoot(), presetsFolder());

    browser->setFileName ("Typed");
    ASSERT_TRUE (pressSaveButton (*browser));

    // The saved file gets the .preset extension added to the typed name.
    EXPECT_TRUE (runUntil ([&] { return presetsFolder().getChildFile ("Typed.preset").existsAsFile(); }));
    EXPECT_TRUE (runUntil ([] { return openSaveDialog() == nullptr; }));

    // A dialog still open when the editor closes goes with it and saves nothing.
    menu.setSelectedId (common::presets::PresetMenu::saveItemId);
    ASSERT_TRUE (runUntil ([&] { return (browser = openSaveDialog()) != nullptr; }));
    closeEditor();
    EXPECT_TRUE (runUntil ([] { return openSaveDialog() == nullptr; }));
}

} // namespace kestrova::receiver_edition

namespace kestrova::receiver_edition
{
// What an editor shows from its first paint, before any vertical blank.
TEST (ReceiverStatusDisplay, TheFirstStateIsShownAtConstruction)
{
    struct Case
    {
        common::editor::ReceiverStatus status;
        bool enabled;
        float alpha;
        juce::uint32 colour;
    };
    // The two cases differ in every status field: the first leaves the lookahead enabled, fully
    // opaque and white, and the second disables it at alpha 0.4 with another text colour.
    const Case cases[] = {
        { { false, false, true, false }, true, 1.0f, 0xffffffff },
        { { true, true, false, true }, false, 0.4f, 0xffffb52e },
    };

    for (const auto& c : cases)
    {
        juce::ToggleButton sync;
        juce::ComboBox lookahead;
        juce::Label link;
        common::editor::ReceiverStatusDisplay display (sync, lookahead, link);
        display.showInitial (c.status);

        EXPECT_EQ ((bool) sync.getProperties()["psyncJoined"], c.status.syncJoined);
        EXPECT_EQ (lookahead.isEnabled(), c.enabled);
        EXPECT_EQ (lookahead.getAlpha(), c.alpha);
        EXPECT_EQ (lookahead.findColour (juce::ComboBox::textColourId).getARGB(), c.colour);
        EXPECT_EQ (link.isVisible(), c.status.updateAvailable);
        // update reports whether anything changed, so repeating the status shown at construction
        // must return false.
        EXPECT_FALSE (display.update (c.status)) << "the same status again changes nothing";
    }
}
} // namespace kestrova::receiver_edition
