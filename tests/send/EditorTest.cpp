// The first-generation send's editor in a real window on a (virtual) display.
#include "common/gui/FrameRules.h"
#include "common/gui/SidechainMeter.h"
#include "send/EditorLayout.h"
#include "send/KestrovaSendProcessorEditor.h"
#include "tests/support/EditorTestSupport.h"

#include <KestrovaSendResources.h>

#include <gtest/gtest.h>

namespace kestrova::send
{
namespace
{
using namespace kestrova::test;

// Registration happens during static initialisation, before any test in this file runs.
auto* const environment = addEditorEnvironment ("sxf");

using EditorTest = EditorWindowTest<KestrovaSendAudioProcessor, KestrovaSendProcessorEditor>;
} // namespace

TEST_F (EditorTest, EveryComponentHasTheBoundsNameTextAndParameterOfTheTable)
{
    EXPECT_TRUE (processor.hasEditor());
    // The editor has a fixed 333 by 600 size and cannot be resized.
    EXPECT_EQ (editor->getWidth(), 333);
    EXPECT_EQ (editor->getHeight(), 600);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << "never set on the editor";

    // Each member name in layout::components is looked up through componentFor and checked against
    // the table and processor.parameters.
    expectComponentTable (*editor, layout::components, [this] (const char* m) { return editor->componentFor (m); },
                          processor.parameters);

    auto& gate = control<juce::Slider> ("gateSlider");
    EXPECT_EQ (gate.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (gate.getTextValueSuffix(), " dB");
    set ("gate", -24.0f);
    // The slider text must equal the parameter's own text plus the suffix, so the editor and the
    // host show the same value.
    EXPECT_EQ (gate.getTextFromValue (gate.getValue()), processor.parameters.getParameter ("gate")->getCurrentValueAsText() + " dB");

    // Typing a level into the box sets the gate.
    gate.setValue (gate.getValueFromText ("-12"), juce::sendNotificationSync);
    // With a synchronous notification the typed -12 reaches the parameter at once, with no message
    // loop.
    EXPECT_EQ (plain ("gate"), -12.0f);
}

TEST_F (EditorTest, SelectorButtonsAndTheBusChoiceMoveTogether)
{
    auto* selector = dynamic_cast<common::gui::SendSelectorComponent*> (editor->componentFor ("sendSelector"));
    ASSERT_NE (selector, nullptr);

    // Checks both directions: a selector button changes bus, and a change of bus moves the
    // buttons.
    expectSelectorBoundBothWays (*selector, *processor.parameters.getParameter ("bus"));
}

TEST_F (EditorTest, TheGateFaderLiesOnTheMeterAndShowsTheFrameOfItsValue)
{
    auto& fader = control<juce::Slider> ("gateSlider");
    // The slider's track, moved into editor coordinates, must cover exactly the input meter.
    const auto track = fader.getLookAndFeel().getSliderLayout (fader).sliderBounds;
    EXPECT_EQ (track + fader.getPosition(), control<juce::Component> ("inputMeter").getBounds());

    // -60, -30 and 0 dB map to frames 0, 64 and 128, linear in dB.
    const struct
    {
        float db;
        int frame;
    } cases[] = { { -60.0f, 0 }, { -30.0f, 64 }, { 0.0f, 128 } };

    for (const auto& c : cases)
    {
        set ("gate", c.db);
        const auto frame = resourceImage (resources::getNamedResource, juce::String::formatted ("GATE_knob_%05d_png", c.frame));
        ASSERT_TRUE (frame.isValid()) << c.frame;

        // A transparent image with the expected frame scaled into the track; samePixels compares
        // only inside the track.
        juce::Image expected (juce::Image::ARGB, fader.getWidth(), fader.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.drawImage (frame, track.getX(), track.getY(), track.getWidth(), track.getHeight(), 0, 0, frame.getWidth(),
                         frame.getHeight());
        }

        EXPECT_TRUE (samePixels (snapshot (fader), expected, track)) << c.db << " dB should show frame " << c.frame;
    }
}

TEST_F (EditorTest, TheMeterFollowsThePublishedLevel)
{
    auto& meter = control<common::gui::SidechainMeter> ("inputMeter");
    EXPECT_EQ (meter.getCurrentFrame(), 0) << "nothing published yet";

    // A full-scale block, then the display's vertical blank shows it without any call of ours.
    processor.setRateAndBufferSizeDetails (48000.0, 480);
    // A 480-sample block at 48000 Hz holding a single full-scale sample at index 100.
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // The level must reach 1 first, or waiting for the last frame below could not succeed.
    ASSERT_GE (processor.getOutputLevel(), 1.0f);
    // runUntil keeps the message loop running until the meter repaints on its own or the wait
    // gives up.
    EXPECT_TRUE (runUntil ([&] { return meter.getCurrentFrame() == common::gui::frames::kSidechainLastFrame; }));
}
} // namespace kestrova::send
