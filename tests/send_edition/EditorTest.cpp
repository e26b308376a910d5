// The edition send's editor in a real window on a (virtual) display.
#include "common/gui/ClickableLabel.h"
#include "common/gui/FrameRules.h"
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "common/update/UpdateSettings.h"
#include "receiver_edition/KestrovaReceiverProcessorEditor.h"
#include "send_edition/EditorLayout.h"
#include "send_edition/KestrovaSendProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"

#include <KestrovaSendEditionResources.h>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrova::send_edition
{
namespace
{
using namespace kestrova::test;

// Registration happens during static initialisation; environment->home gives the folder where
// presets are written.
auto* const environment = addEditorEnvironment ("sxe");

class EditorTest : public EditorWindowTest<KestrovaSendAudioProcessor, KestrovaSendProcessorEditor>
{
protected:
    // A path under the environment's home; the editor creates this folder when it opens.
    juce::File presetsFolder() const { return environment->home.getChildFile ("Documents/KestrovaSend/Presets"); }

    // A loud voice through the compressor, so that a reduction and an output level are published.
    void playLoudVoice()
    {
        // Rate details and prepare use 480-sample blocks, matching the buffer below.
        processor.setRateAndBufferSizeDetails (48000.0, 480);
        processor.prepareToPlay (48000.0, 480);
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;

        // 20 blocks of 480 samples is 0.2 s of a full-scale sine at 0.13 radians per sample.
        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 480; ++i)
                    buffer.setSample (ch, i, std::sin (0.13f * (float) (block * 480 + i)));
            processor.processBlock (buffer, midi);
        }
    }
};

// The embedded picture of that name.
juce::Image resourceImage (const juce::String& name)
{
    // Looks up the named image among this edition's embedded resources.
    return kestrova::test::resourceImage (resources::getNamedResource, name);
}
} // namespace

TEST_F (EditorTest, EveryComponentHasTheBoundsNameAndParameterOfTheTable)
{
    EXPECT_TRUE (processor.hasEditor());
    // The edition editor is fixed at 800 by 600, wider than the first-generation send.
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << "never set on the editor";

    expectComponentTable (*editor, layout::components, [this] (const char* m) { return editor->componentFor (m); },
                          processor.parameters);

    // The version label sits at the bottom right, 72 by 15 pixels.
    EXPECT_EQ (control<juce::Label> ("versionLabel").getText(), "version X-3.1.0");
    EXPECT_EQ (control<juce::Label> ("manualLink").getText(), "Manual");
    EXPECT_EQ (control<juce::Label> ("versionLabel").getBounds(), juce::Rectangle<int> (720, 580, 72, 15));

    // The suffix each slider shows after its value; the threshold, Q and bus knobs show none.
    const struct
    {
        const char* member;
        const char* suffix;
    } suffixes[] = { { "compThresholdKnob", "" }, { "compMakeupKnob", " dB" }, { "lowShelfGainKnob", " dB" },
                     { "lowShelfFreqKnob", " Hz" }, { "peakQKnob", "" },          { "busKnob", "" },
                     { "gateFader", " dB" } };

    for (const auto& s : suffixes)
        EXPECT_EQ (control<juce::Slider> (s.member).getTextValueSuffix(), s.suffix) << s.member;

    EXPECT_EQ (control<juce::Slider> ("gateFader").getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (control<juce::Slider> ("compThresholdKnob").getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    // The gains go back to 0 dB with a double-click or with Alt held; the bus knob shows the
    // choice texts.
    for (const char* member : { "compMakeupKnob", "lowShelfGainKnob", "peakGainKnob", "highShelfGainKnob" })
    {
        // Each gain knob returns to 0 dB on a double-click.
        EXPECT_EQ (control<juce::Slider> (member).getDoubleClickReturnValue(), 0.0) << member;
        EXPECT_TRUE (control<juce::Slider> (member).isDoubleClickReturnEnabled()) << member;
    }
    // The bus knob's text for index 2 must be the choice text the parameter itself reports.
    set ("bus", 2.0f);
    auto& bus = control<juce::Slider> ("busKnob");
    EXPECT_EQ (bus.getTextFromValue (bus.getValue()), processor.parameters.getParameter ("bus")->getCurrentValueAsText());

    auto& presetMenu = control<juce::ComboBox> ("presetMenu");
    // With no preset chosen, the menu shows MENU and its text is empty.
    EXPECT_EQ (presetMenu.getTextWhenNothingSelected(), "MENU");
    EXPECT_EQ (presetMenu.getText(), "");
}

// Alt with a single click, as a user does it: the knob jumps back to 0 dB.
TEST_F (EditorTest, AltClickReturnsAGainToZero)
{
    set ("peakGain", 9.0f);
    auto& knob = control<juce::Slider> ("peakGainKnob");
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A point at the centre of the top 50 pixels of the knob's screen area.
    const auto centre = knob.getScreenBounds().toFloat().withHeight (50.0f).getCentre();
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    // A single mouse-down with Alt and the left button, with no drag and no release.
    knob.mouseDown (juce::MouseEvent (source, knob.getLocalPoint (nullptr, centre), alt, 1.0f, 0, 0, 0, 0, &knob, &knob,
                                      juce::Time::getCurrentTime(), knob.getLocalPoint (nullptr, centre),
                                      juce::Time::getCurrentTime(), 1, false));
    // The press alone resets the gain from 9 dB to 0.
    EXPECT_EQ (plain ("peakGain"), 0.0f);
}

TEST_F (EditorTest, TheGateFaderShowsTheFrameOfItsValueInDecibels)
{
    auto& fader = control<juce::Slider> ("gateFader");
    // The track, moved into editor coordinates, must cover the input meter exactly.
    const auto track = fader.getLookAndFeel().getSliderLayout (fader).sliderBounds;
    EXPECT_EQ (track + fader.getPosition(), control<juce::Component> ("inputMeter").getBounds()) << "over the input meter";

    // Linear in dB over -60..0, whatever the skew of the parameter's range.
    const struct
    {
        float db;
        int frame;
    } cases[] = { { -60.0f, 0 }, { -30.0f, 64 }, { -12.0f, 102 }, { -1.0f, 125 }, { 0.0f, 128 } };

    // With 128 frames over 60 dB: -12 dB gives 48 * 128 / 60 = 102.4, shown as 102, and -1 dB
    // gives 125.87, shown as 125, so the frame index is rounded down.
    for (const auto& c : cases)
    {
        set ("gate", c.db);
        // The real fader is captured before the expected image is drawn.
        const auto shown = snapshot (fader);

        juce::Image expected (juce::Image::ARGB, fader.getWidth(), fader.getHeight(), true);
        {
            juce::Graphics g (expected);
            const auto frame = resourceImage (juce::String::formatted ("GATE_knob_%05d_png", c.frame));
            ASSERT_TRUE (frame.isValid()) << c.frame;
            g.drawImage (frame, track.getX(), track.getY(), track.getWidth(), track.getHeight(), 0, 0, frame.getWidth(),
                         frame.getHeight());
        }

        // Only the track area is compared.
        EXPECT_TRUE (samePixels (shown, expected, track)) << c.db << " dB should show frame " << c.frame;
    }
}

TEST_F (EditorTest, TheDirectionSwitchIsDrawnInverted)
{
    auto& direction = control<juce::ToggleButton> ("directionSwitch");
    auto& limit = control<juce::ToggleButton> ("compLimitSwitch");
    // Both switches must be the same size, or comparing their pixels would mean nothing.
    ASSERT_EQ (direction.getLocalBounds(), limit.getLocalBounds());

    set ("compLimit", 1.0f);
    const auto limitOn = snapshot (limit);
    set ("compLimit", 0.0f);
    const auto limitOff = snapshot (limit);
    // If on and off looked the same, the inverted checks below would prove nothing.
    ASSERT_FALSE (samePixels (limitOn, limitOff, limit.getLocalBounds()));

    // compressorFirst off must look like compLimit on, and on like off.
    set ("compressorFirst", 0.0f);
    EXPECT_TRUE (samePixels (snapshot (direction), limitOn, limit.getLocalBounds())) << "off looks like on";
    set ("compressorFirst", 1.0f);
    EXPECT_TRUE (samePixels (snapshot (direction), limitOff, limit.getLocalBounds())) << "on looks like off";
}

TEST_F (EditorTest, TheNeedleRestsWhileTheCompressorIsOffAndFollowsTheReductionWhenOn)
{
    auto& vu = control<common::gui::VUMeter> ("vuMeter");
    auto& input = control<common::gui::SidechainMeter> ("inputMeter");

    set ("compEnabled", 1.0f);
    // With the compressor on and the threshold amount at 100, the loud voice must cause more than
    // 3 dB of reduction.
    set ("compThreshold", 100.0f);
    playLoudVoice();
    const float reduction = processor.getDisplayGainReductionDb();
    ASSERT_GT (std::abs (reduction), 3.0f) << "the loud voice is compressed";
    const int reductionFrame = common::gui::frames::vuFrame (reduction);
    // The reduction's frame must differ from the rest frame, or the on and off states below could
    // not be told apart.
    ASSERT_NE (reductionFrame, common::gui::frames::kVuLastFrame);

    // Driven by the display's vertical blank, without any call of ours.
    const int levelFrame = common::gui::frames::sidechainFrame (common::gui::frames::sidechainDb (processor.getOutputLevel(), -60.0f, 0.0f),
                                                                -60.0f, 0.0f);
    // The expected input frame comes from the processor's output level mapped over -60 to 0 dB; it
    // must be above 0 so a repaint is visible.
    ASSERT_GT (levelFrame, 0);
    // No call of ours updates the meters; runUntil waits for the vertical-blank repaints to reach
    // both frames.
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == reductionFrame && input.getCurrentFrame() == levelFrame; }));

    // Off: at rest, although the processor still holds the last reduction.
    set ("compEnabled", 0.0f);
    // The processor still holds the last reduction, so only the compressor switch puts the needle
    // at rest.
    ASSERT_EQ (processor.getDisplayGainReductionDb(), reduction);
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == common::gui::frames::kVuLastFrame; }));

    set ("compEnabled", 1.0f);
    // Switching back on shows the held reduction again without new audio.
    EXPECT_TRUE (runUntil ([&] { return vu.getCurrentFrame() == reductionFrame; }));
}

TEST_F (EditorTest, TheManualLinkOpensTheManualPage)
{
    control<common::gui::ClickableLabel> ("manualLink").onClick();
    // opened holds the pages the environment was asked to open; exactly one is expected, the
    // maker's manual page.
    EXPECT_EQ (opened, juce::StringArray { common::makerWebsitePage (common::builtInUpdateServiceSettings(), "/manual-xenra") });
}

TEST_F (EditorTest, PresetsHoldTheThirteenVoiceSettingsAndLeaveBusGateAndRoutingAlone)
{
    EXPECT_TRUE (presetsFolder().isDirectory()) << "made when the editor opens";

    set ("compEnabled", 1.0f);
    set ("compThreshold", 70.0f);
    set ("peakGain", 6.0f);
    set ("compressorFirst", 0.0f);
    // A name without an extension is saved as Voice.preset.
    editor->getPresets().handleSaveDialogResult (presetsFolder().getChildFile ("Voice"));

    const auto xml = juce::XmlDocument::parse (presetsFolder().getChildFile ("Voice.preset"));
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // Exactly these thirteen attributes, in this order; bus, gate, preProcess and sendBypass are
    // absent.
    EXPECT_EQ (names, (juce::StringArray { "compEnabled", "compThreshold", "compMakeup", "compLimit", "eqEnabled",
                                           "compressorFirst", "lowShelfFreq", "lowShelfGain", "peakFreq", "peakGain",
                                           "peakQ", "highShelfFreq", "highShelfGain" }));

    // The routing a preset never touches.
    const struct
    {
        const char* id;
        float value;
    } routing[] = { { "bus", 2.0f }, { "gate", -40.0f }, { "preProcess", 1.0f }, { "sendBypass", 1.0f } };
    for (const auto& r : routing)
        set (r.id, r.value);

    auto& menu = control<juce::ComboBox> ("presetMenu");
    // Loading the default preset runs through the message loop, so the test waits until
    // compThreshold reaches its default of 40.
    menu.setSelectedId (common::presets::PresetMenu::defaultItemId);
    runUntil ([&] { return plain ("compThreshold") == 40.0f; });

    for (const auto& id : getPresetParameterIds())
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
    // Among the defaults, compressorFirst is 1.
    EXPECT_EQ (plain ("compressorFirst"), 1.0f);

    ASSERT_EQ (menu.getItemText (1), "Voice");
    // Item index 1 is the first saved preset, "Voice", with id 2.
    menu.setSelectedId (2);
    runUntil ([&] { return plain ("compThreshold") == 70.0f; });
    EXPECT_EQ (plain ("compEnabled"), 1.0f);
    EXPECT_NEAR (plain ("compThreshold"), 70.0f, 0.01f);
    EXPECT_NEAR (plain ("peakGain"), 6.0f, 0.01f);
    EXPECT_EQ (plain ("compressorFirst"), 0.0f);

    // Neither load moved bus, gate, preProcess or sendBypass.
    for (const auto& r : routing)
        EXPECT_EQ (plain (r.id), r.value) << r.id;
}

TEST_F (EditorTest, AReceiverPresetLoadsNothing)
{
    // Written as the edition receiver writes its presets, then copied over.
    juce::XmlElement receiverPreset ("PARAMETERS");
    // Every id a receiver preset holds is set to 1.0 and written as the receiver writes its
    // presets.
    for (const auto& id : receiver_edition::getPresetParameterIds())
        receiverPreset.setAttribute (id, 1.0);
    ASSERT_TRUE (receiverPreset.writeTo (presetsFolder().getChildFile ("Duck.preset")));
    // The menu lists the new file only after refresh.
    editor->getPresets().refresh();

    juce::Array<float> before;
    for (auto* p : processor.getParameters())
        before.add (p->getValue());

    auto& menu = control<juce::ComboBox> ("presetMenu");
    ASSERT_EQ (menu.getItemText (1), "Duck");
    // The selection is made silently and comboBoxChanged is called directly, so the load runs at
    // once and the values can be compared without a message loop.
    menu.setSelectedId (2, juce::dontSendNotification);
    editor->comboBoxChanged (&menu);

    // No parameter of the send moved.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (processor.getParameters()[i]->getValue(), before[i]) << processor.getParameters()[i]->getName (64);
}

TEST_F (EditorTest, ClosingWithThePresetMenuOpenDismissesItFirst)
{
    // Closing the editor with the preset menu open must dismiss the menu first.
    expectClosingDismissesMenuOf ("presetMenu");
}
} // namespace kestrova::send_edition
