// The first-generation receiver's editor in a real window on a (virtual) display.
#include "common/gui/FrameRules.h"
#include "common/gui/VUMeter.h"
#include "receiver/EditorLayout.h"
#include "receiver/KestrovaReceiverProcessorEditor.h"
#include "receiver_edition/KestrovaReceiverProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"
#include "tests/support/ReceiverEditorTests.h"

#include <KestrovaReceiverResources.h>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova::receiver
{
namespace
{
using namespace kestrova::test;
using common::editor::ReceiverStatus;

// Registered with GoogleTest at load time. Its home folder holds the Documents folder these tests
// read and write presets in.
auto* const environment = addEditorEnvironment ("rxf");

class EditorTest : public EditorWindowTest<KestrovaReceiverAudioProcessor, KestrovaReceiverProcessorEditor>
{
protected:
    // Returned by the editor's readStatus hook (see prepare), so a test sets what the editor
    // reads.
    ReceiverStatus status;

    // Every test starts without presets.
    void SetUp() override
    {
        // Deleted before the base SetUp opens the editor, so the editor starts with no presets and
        // makes the folder again.
        presetsFolder().deleteRecursively();
        EditorWindowTest::SetUp();
    }

    // Captures `this`, so later changes to `status` reach the editor.
    void prepare (KestrovaReceiverProcessorEditor& e) override { e.readStatus = [this] { return status; }; }

    juce::File presetsFolder() const { return environment->home.getChildFile ("Documents/KestrovaReceive/Presets"); }

    juce::ComboBox& presetMenu() { return control<juce::ComboBox> ("presetMenu"); }

    // Chooses the item of that text as a user does; the load follows on the message thread.
    void choosePreset (const juce::String& text)
    {
        // setSelectedItemIndex uses JUCE's default asynchronous notification, so callers wait with
        // runUntil for the load.
        auto& menu = presetMenu();
        for (int i = 0; i < menu.getNumItems(); ++i)
            if (menu.getItemText (i) == text)
                return menu.setSelectedItemIndex (i);
        ADD_FAILURE() << "no preset " << text;
    }
};

// Looks the image up by name in this plugin's generated resources.
juce::Image resourceImage (const juce::String& name)
{
    return kestrova::test::resourceImage (resources::getNamedResource, name);
}

// Type bundle that plugs this generation into the shared typed ReceiverEditorTest suite.
struct FirstGenerationReceiver
{
    using Processor = KestrovaReceiverAudioProcessor;
    using Editor = KestrovaReceiverProcessorEditor;
    static constexpr const char* manualPath = "/manual";
};

// Counts the changes the preset menu announces, as the editor hears them.
struct ChangeCounter : juce::ComboBox::Listener
{
    // Counts every change the box announces, including the one a cleared selection sends.
    void comboBoxChanged (juce::ComboBox*) override { ++changes; }
    int changes = 0;
};
} // namespace

// Runs the shared receiver-editor tests against this generation's processor and editor.
INSTANTIATE_TYPED_TEST_SUITE_P (FirstGeneration, ReceiverEditorTest, FirstGenerationReceiver);

// Fixed 1000 by 600, not resizable, and still on the default look-and-feel. Every member in
// layout::components is then checked against the editor, with updateLink passed separately.
TEST_F (EditorTest, EveryComponentHasTheBoundsNameTextAndParameterOfTheTable)
{
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << "never set on the editor";

    expectComponentTable (*editor, layout::components, [this] (const char* m) { return editor->componentFor (m); },
                          processor.parameters, { "updateLink" });

    EXPECT_EQ (control<juce::Label> ("versionLabel").getText(), "version 3.1.0");
    // An empty name is expected here, per the message on this check.
    EXPECT_EQ (control<juce::ToggleButton> ("bypassButton").getName(), "") << "the look-and-feel draws it by its text";

    // For each slider: its value suffix, its style, and the text-box background colour it must
    // find.
    const struct
    {
        const char* member;
        const char* suffix;
        juce::Slider::SliderStyle style;
    } sliders[] = { { "attackKnob", "", juce::Slider::RotaryHorizontalVerticalDrag },
                    { "releaseKnob", "", juce::Slider::RotaryHorizontalVerticalDrag },
                    { "amountKnob", " dB", juce::Slider::RotaryHorizontalVerticalDrag },
                    { "thresholdFader", " dB", juce::Slider::LinearVertical } };

    for (const auto& s : sliders)
    {
        auto& slider = control<juce::Slider> (s.member);
        EXPECT_EQ (slider.getTextValueSuffix(), s.suffix) << s.member;
        EXPECT_EQ (slider.getSliderStyle(), s.style) << s.member;
        // The colour is compared as a raw ARGB value.
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxBackgroundColourId).getARGB(), 0xff1a1a1au) << s.member;
    }

    // Nothing is selected on opening, so the text is empty and the placeholder shows.
    auto& menu = presetMenu();
    EXPECT_EQ (menu.getTextWhenNothingSelected(), "Select Preset");
    EXPECT_EQ (menu.getText(), "");
    auto& save = control<juce::TextButton> ("saveButton");
    EXPECT_EQ (save.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2a2a2au);
    EXPECT_EQ (save.findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);

}

TEST_F (EditorTest, SelectorButtonsAndTheReceiverChoiceMoveTogether)
{
    // dynamic_cast yields null if the member is missing or of another type, and the ASSERT stops
    // the test there.
    auto* selector = dynamic_cast<common::gui::ReceiverSelectorComponent*> (editor->componentFor ("receiverSelector"));
    ASSERT_NE (selector, nullptr);

    expectSelectorBoundBothWays (*selector, *processor.parameters.getParameter ("receiver"));
}

// Each knob on a strip of its own with a stepped rule, the fader over its scale: the editor's
// controls, ranges and names together pick the frame the parameter's position calls for.
TEST_F (EditorTest, KnobsAndFaderShowTheFrameOfTheirValue)
{
    // start, end and skew turn a plain value into the position p. frameName maps p to the resource
    // name, and values are five plain values that are tried in turn.
    struct Strip
    {
        const char* member;
        const char* id;
        float start, end, skew;
        juce::String (*frameName) (float p);
        std::array<float, 5> values;
    };

    // Stepped knobs: trunc(trunc(p * steps) * last / steps), resources numbered from 1.
    static constexpr auto stepped = [] (float p, int steps, int last)
    { return (int) ((float) (int) (p * (float) steps) * (float) last / (float) steps); };

    // Worked example: amount 12 gives p = (12 / 40)^0.5 ≈ 0.548, so p * 47 truncates to 25, then
    // 25 * 255 / 47 truncates to 135, plus 1 gives amount_0136_png.
    const Strip strips[] = {
        { "amountKnob", "amount", 0.0f, 40.0f, 0.5f,
          [] (float p) { return juce::String::formatted ("amount_%04d_png", stepped (p, 47, 255) + 1); },
          { 0.0f, 3.0f, 12.0f, 25.0f, 40.0f } },
        { "attackKnob", "attack", 5.0f, 1000.0f, 0.5f,
          [] (float p) { return juce::String::formatted ("attack_%04d_png", stepped (p, 98, 127) + 1); },
          { 5.0f, 100.0f, 300.0f, 600.0f, 1000.0f } },
        { "releaseKnob", "release", 50.0f, 2000.0f, 0.5f,
          [] (float p) { return juce::String::formatted ("release_%04d_png", stepped (p, 194, 127) + 1); },
          { 50.0f, 200.0f, 700.0f, 1200.0f, 2000.0f } },
        { "thresholdFader", "threshold", -50.0f, 0.0f, 1.2f,
          [] (float p) { return juce::String::formatted ("threshold_%04d_png", (int) (p * 128.0f)); },
          { -50.0f, -30.0f, -12.0f, -3.0f, 0.0f } },
    };

    for (const auto& strip : strips)
    {
        auto& slider = control<juce::Slider> (strip.member);
        // The area the look-and-feel gives the slider body is where the expected frame is drawn.
        const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
        const bool fader = juce::String (strip.id) == "threshold";

        for (float value : strip.values)
        {
            set (strip.id, value);
            // The same skewed position the slider's range maps the value to, e.g. 0 for each
            // range's start.
            const auto p = (float) std::pow ((value - strip.start) / (strip.end - strip.start), strip.skew);
            const auto frame = resourceImage (strip.frameName (p));
            ASSERT_TRUE (frame.isValid()) << strip.frameName (p);

            // Cleared to transparent, so only what is drawn below counts.
            juce::Image expected (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
            juce::Graphics g (expected);
            juce::Rectangle<int> compared = area;

            if (fader)
            {
                // The scale behind, 33 below the top, 186 high and a third wider than its width at a
                // height of 255; the fader 255 high; both centred on the column.
                const auto scale = resourceImage ("threshold_scale_png");
                ASSERT_TRUE (scale.isValid());
                const int cx = area.getX() + area.getWidth() / 2;
                // Each image is scaled to a height of 255 with its aspect ratio kept.
                const int scaleWidth = (int) (255.0f / (float) scale.getHeight() * (float) scale.getWidth());
                const int frameWidth = (int) (255.0f / (float) frame.getHeight() * (float) frame.getWidth());
                g.drawImage (scale, (int) ((cx - scaleWidth / 2) - 2.5), area.getY() + 33, (int) ((float) scaleWidth * 1.33f),
                             186, 0, 0, scale.getWidth(), scale.getHeight());
                g.drawImage (frame, cx - frameWidth / 2, area.getY(), frameWidth, 255, 0, 0, frame.getWidth(),
                             frame.getHeight());
                // Compares the full width from the top down to the bottom of the 255-high fader
                // only.
                compared = { 0, 0, slider.getWidth(), area.getY() + 255 };
            }
            else
            {
                // A knob frame is stretched over the whole slider area.
                g.drawImage (frame, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, frame.getWidth(),
                             frame.getHeight());
            }

            // Only pixels inside `compared` must match the slider's snapshot.
            EXPECT_TRUE (samePixels (snapshot (slider), expected, compared)) << strip.member << " at " << value
                                                                              << " should show " << strip.frameName (p);
        }
    }
}

// The needle frame is reached through the display's vertical-blank callbacks, so each check polls
// with runUntil.
TEST_F (EditorTest, TheNeedleRestsWhileBypassedAndFollowsTheDuckerOtherwise)
{
    auto& vu = control<common::gui::VUMeter> ("vuMeter");

    // Driven by the display's vertical blank, without any call of ours.
    processor.ducker.gainReductionMeterDb.store (-6.0f);
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == common::gui::frames::vuFrame (-6.0f); }));
    // The -6 dB frame must differ from the last frame, or the bypass step below could pass
    // unnoticed.
    ASSERT_NE (vu.getCurrentFrame(), common::gui::frames::kVuLastFrame);

    set ("bypass", 1.0f);
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == common::gui::frames::kVuLastFrame; }));
    set ("bypass", 0.0f);
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == common::gui::frames::vuFrame (-6.0f); }));
}

// The folder deleted in SetUp exists again, and Default heads the menu.
TEST_F (EditorTest, DefaultResetsTheFiveAndLeavesReceiverSyncAndBypass)
{
    EXPECT_TRUE (presetsFolder().isDirectory()) << "made when the editor opens";
    EXPECT_EQ (presetMenu().getItemText (0), "Default");

    const struct
    {
        const char* id;
        float value;
    } untouched[] = { { "receiver", 2.0f }, { "sync_enabled", 1.0f }, { "bypass", 1.0f } };
    // These three are set to plain values, while every preset parameter is set to 0.9 normalised.
    for (const auto& u : untouched)
        set (u.id, u.value);
    for (const auto& id : getPresetParameterIds())
        processor.parameters.getParameter (id)->setValueNotifyingHost (0.9f);

    choosePreset ("Default");
    auto* attack = processor.parameters.getParameter ("attack");
    // Waits for the asynchronous load; the loop below makes the assertions.
    runUntil ([&] { return attack->getValue() == attack->getDefaultValue(); });

    for (const auto& id : getPresetParameterIds())
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    for (const auto& u : untouched)
        EXPECT_EQ (plain (u.id), u.value) << u.id;
}

// Both receiver generations list and save the same files; each loads only its own settings.
TEST_F (EditorTest, PresetsAreSharedWithTheEditionReceiverBothWays)
{
    // A second-generation processor and editor in the same process use the same preset folder.
    receiver_edition::KestrovaReceiverAudioProcessor edition;
    receiver_edition::KestrovaReceiverProcessorEditor editionEditor (edition);
    const auto setEdition = [&] (const char* id, float plainValue)
    {
        auto* p = edition.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    };
    const auto editionPlain = [&] (const char* id)
    {
        auto* p = edition.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    };

    // Saved here: the five, in order.
    set ("attack", 120.0f);
    set ("amount", 9.0f);
    set ("lookahead", 2.0f);
    // Calls the dialog's result handler directly; a new name asks no question and the file gets
    // ".preset".
    editor->getPresets().handleSaveDialogResult (presetsFolder().getChildFile ("Here"));
    const auto xml = juce::XmlDocument::parse (presetsFolder().getChildFile ("Here.preset"));
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The saved attributes are exactly the five, in this order; the edition's carve settings are
    // not among them.
    EXPECT_EQ (names, (juce::StringArray { "attack", "release", "amount", "threshold", "lookahead" }));

    // ... loads there and leaves the carve alone.
    setEdition ("eq_carve", 1.0f);
    setEdition ("carve_depth", 6.0f);
    // Refreshed so the edition's menu lists the file saved by the other editor.
    editionEditor.getPresets().refresh();
    auto* editionMenu = dynamic_cast<juce::ComboBox*> (editionEditor.componentFor ("presetMenu"));
    ASSERT_NE (editionMenu, nullptr);
    ASSERT_EQ (editionMenu->getItemText (1), "Here");
    // Selects silently, then calls the edition editor's comboBoxChanged itself, so the load is
    // synchronous.
    editionMenu->setSelectedId (editionMenu->getItemId (1), juce::dontSendNotification);
    editionEditor.comboBoxChanged (editionMenu);
    EXPECT_NEAR (editionPlain ("attack"), 120.0f, 0.01f);
    EXPECT_NEAR (editionPlain ("amount"), 9.0f, 0.01f);
    EXPECT_EQ (editionPlain ("lookahead"), 2.0f);
    EXPECT_EQ (editionPlain ("eq_carve"), 1.0f);
    EXPECT_NEAR (editionPlain ("carve_depth"), 6.0f, 0.01f);

    // Saved there with its carve: listed here, its five load, nothing else moves.
    setEdition ("release", 900.0f);
    setEdition ("threshold", -20.0f);
    editionEditor.getPresets().handleSaveDialogResult (presetsFolder().getChildFile ("There"));
    editor->getPresets().refresh();
    // Receiver, bypass and attack are moved before the load; only attack must change.
    set ("receiver", 3.0f);
    set ("bypass", 1.0f);
    set ("attack", 5.0f);
    choosePreset ("There");
    // The load follows asynchronously after choosePreset.
    runUntil ([&] { return plain ("attack") == 120.0f; });
    EXPECT_NEAR (plain ("attack"), 120.0f, 0.01f);
    EXPECT_NEAR (plain ("release"), 900.0f, 0.01f);
    EXPECT_NEAR (plain ("threshold"), -20.0f, 0.01f);
    EXPECT_EQ (plain ("receiver"), 3.0f);
    EXPECT_EQ (plain ("bypass"), 1.0f);
}

// A save re-reads the list and clears the selection; the change that clearing announces carries
// no text and must not load the file named just ".preset".
TEST_F (EditorTest, TheClearedSelectionAfterASaveLoadsNothing)
{
    // The file with the empty name, which a cleared selection must not load.
    presetsFolder().getChildFile (".preset").replaceWithText (R"(<PARAMETERS attack="1" amount="1"/>)");
    presetsFolder().getChildFile ("Calm.preset").replaceWithText (R"(<PARAMETERS attack="0.25"/>)");
    editor->getPresets().refresh();

    auto& menu = presetMenu();
    ChangeCounter counter;
    menu.addListener (&counter);
    choosePreset ("Calm");
    // The first announced change comes from choosing Calm.
    ASSERT_TRUE (runUntil ([&] { return counter.changes == 1; }));
    const float loaded = processor.parameters.getParameter ("attack")->getValue();
    EXPECT_NEAR (loaded, 0.25f, 1e-3f);

    set ("amount", 3.0f);
    // The save re-reads the list and clears the selection, which sends the second change.
    editor->getPresets().handleSaveDialogResult (presetsFolder().getChildFile ("Saved"));
    EXPECT_TRUE (runUntil ([&] { return counter.changes == 2; })) << "the cleared selection is announced";
    menu.removeListener (&counter);

    EXPECT_EQ (menu.getSelectedId(), 0);
    EXPECT_EQ (menu.getText(), "") << "\"Select Preset\" shows again";
    // attack keeps Calm's value, so the cleared selection loaded nothing.
    EXPECT_EQ (processor.parameters.getParameter ("attack")->getValue(), loaded);
    EXPECT_NEAR (plain ("amount"), 3.0f, 0.01f);
}

// The "Save" button through the framework's own dialog (the one used where the system has none).
TEST_F (EditorTest, TheSaveButtonSavesTheNameTypedAndADialogLeftOpenSavesNothing)
{
    // Only the framework's own dialog lives in this process where the test can reach its browser.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's dialog runs in another process";

    auto& save = control<juce::TextButton> ("saveButton");
    save.triggerClick();
    juce::FileBrowserComponent* browser = nullptr;
    // Polls until the dialog appears and keeps a pointer to its browser.
    ASSERT_TRUE (runUntil ([&] { return (browser = openSaveDialog()) != nullptr; }));
    EXPECT_EQ (browser->getRoot(), presetsFolder());
    browser->setFileName ("Typed");
    ASSERT_TRUE (pressSaveButton (*browser));
    // The typed name gets ".preset" appended in the preset folder.
    EXPECT_TRUE (runUntil ([&] { return presetsFolder().getChildFile ("Typed.preset").existsAsFile(); }));
    EXPECT_TRUE (runUntil ([] { return openSaveDialog() == nullptr; }));
    // Listed straight after Default without another refresh.
    EXPECT_EQ (presetMenu().getItemText (1), "Typed") << "listed at once";

    save.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return openSaveDialog() != nullptr; }));
    // The editor is closed while a second dialog is still open, and the dialog must then go away.
    closeEditor();
    EXPECT_TRUE (runUntil ([] { return openSaveDialog() == nullptr; }));
}

TEST_F (EditorTest, OverwritingAskedAfterTheEditorClosedDoesNothing)
{
    const auto calm = presetsFolder().getChildFile ("Calm.preset");
    calm.replaceWithText ("old");
    // Calm.preset exists, so handling this result opens an overwrite question instead of writing.
    editor->getPresets().handleSaveDialogResult (calm);
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (runUntil ([&] { return (box = openQuestion()) != nullptr && box->isShowing(); }));
    closeEditor();
    // Yes is pressed only after the editor has closed, and the file must keep "old".
    press (*box, "Yes");
    ASSERT_TRUE (runUntil ([] { return openQuestion() == nullptr; }));
    EXPECT_EQ (calm.loadFileAsString(), "old");
}

} // namespace kestrova::receiver
