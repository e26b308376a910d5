/*
 * Drives each bundle's CustomLookAndFeel, all built over FakeResources::lookup, through the
 * framework's drawing calls into off-screen images. Each picture the code draws is told apart by
 * the one colour FakeResources gives its name. The fixture resets the fake before each test, and
 * expectDrawn clears the lookup counts after every check, so each case's lookups are judged alone.
 * The tests cover frame choice by control name and value, missing or undecodable pictures, fader
 * layout, combo boxes and popup menus, and the shared Montserrat typeface.
 */
#include "common/gui/Montserrat.h"
#include "receiver/CustomLookAndFeel.h"
#include "receiver_edition/CustomLookAndFeel.h"
#include "send/CustomLookAndFeel.h"
#include "send_edition/CustomLookAndFeel.h"
#include "tests/common_juce/gui/FakeResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrova::test
{
namespace
{
using common::gui::FilmStripLookAndFeel;

// Expectations that are not a resource name.
const juce::String kFramework = "<framework drawing>";
// kFramework means that nothing was looked up but the image is not blank. kNothing means that
// nothing was looked up and the image is blank.
const juce::String kNothing = "<nothing drawn>";

using Factory = std::function<std::unique_ptr<FilmStripLookAndFeel>()>;

// Each call makes a fresh instance, so a test can start from a look-and-feel that has drawn
// nothing yet.
template <typename LookAndFeel>
Factory factory()
{
    return [] { return std::make_unique<LookAndFeel> (&FakeResources::lookup); };
}

struct Family
{
    const char* bundle;
    Factory make;
};

// BundleCases::family and LayoutCase::family index this array, so its order is part of the cases
// below.
const Family kFamily[] = {
    { "receiver_edition", factory<receiver_edition::CustomLookAndFeel>() },
    { "send_edition", factory<send_edition::CustomLookAndFeel>() },
    { "receiver", factory<receiver::CustomLookAndFeel>() },
    { "send", factory<send::CustomLookAndFeel>() },
};

class LookAndFeelDrawing : public ::testing::Test
{
protected:
    void SetUp() override { FakeResources::reset(); }

    // Checks what one drawing call left at (x, y) against the expected resource, or that the
    // framework drew something / nothing was drawn, without looking anything up.
    static void expectDrawn (const juce::Image& image, int x, int y, const juce::String& expected,
                             const juce::String& what)
    {
        // Both markers require an empty lookup count. They differ only in whether anything reached
        // the image.
        if (expected == kFramework || expected == kNothing)
        {
            EXPECT_TRUE (FakeResources::lookups.empty()) << what;
            EXPECT_EQ (isBlank (image), expected == kNothing) << what;
        }
        else
        {
            EXPECT_EQ (pixel (image, x, y).toString(), FakeResources::colourFor (expected).toString())
                << what << " should show " << expected;
        }
        // Without this, a later framework or nothing case would see the lookups of earlier cases.
        FakeResources::lookups.clear();
    }

    // The position is the 0..1 proportion the framework passes. The slider's name alone selects
    // the strip, and the centre (20, 20) is sampled.
    static juce::Image drawKnob (FilmStripLookAndFeel& lnf, const juce::String& name, float position)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setName (name);
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 40, 40, position, 3.8f, 8.8f, slider);
        return image;
    }

    // The sliderPos argument is fixed at 150, so the frame must come from the slider's value and
    // range. A Gate over −80..10 at −30 still expects frame 64, which is the −60..0 dB mapping and
    // not the range proportion of 0.56.
    static juce::Image drawFader (FilmStripLookAndFeel& lnf, const juce::String& name, double start, double end,
                                  double value)
    {
        juce::Image image (juce::Image::ARGB, 300, 300, true);
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setName (name);
        slider.setRange (start, end);
        slider.setValue (value, juce::dontSendNotification);
        juce::Graphics g (image);
        lnf.drawLinearSlider (g, 0, 0, 300, 300, 150.0f, 0.0f, 300.0f, juce::Slider::LinearVertical, slider);
        return image;
    }

    // A void joined leaves the property unset, which differs from setting it to false.
    static juce::Image drawToggle (FilmStripLookAndFeel& lnf, const juce::String& name, bool on, juce::var joined)
    {
        juce::Image image (juce::Image::ARGB, 40, 46, true);
        juce::ToggleButton button;
        button.setName (name);
        button.setSize (40, 46);
        button.setToggleState (on, juce::dontSendNotification);
        if (! joined.isVoid())
            button.getProperties().set (FilmStripLookAndFeel::kSyncJoinedProperty, joined);
        juce::Graphics g (image);
        lnf.drawToggleButton (g, button, false, false);
        return image;
    }
};

struct KnobCase
{
    juce::String name;
    float position;
    juce::String expected;
};

struct FaderCase
{
    juce::String name;
    double start, end, value;
    juce::String expected;
};

struct ToggleCase
{
    juce::String name;
    bool on;
    juce::var joined; // void: property absent
    juce::String expected;
};

// family is an index into kFamily.
struct BundleCases
{
    size_t family;
    std::vector<KnobCase> knobs;
    std::vector<FaderCase> faders;
    std::vector<ToggleCase> toggles;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Names match exactly: "bigknob" and "BigKnob " fall back to the framework. In receiver_edition,
// the ReceiveKnob and the send_edition SendKnob snap to the detent frames 19, 43, 85 and 107. The
// first-generation receiver draws nothing for BigKnob or SmallKnob. Its Amount, Attack and Release
// names equal steppedKnobFrame's frames plus one: Amount at 0.25 is frame 59, named amount_0060.
// Its Threshold names are not shifted.
std::vector<BundleCases> bundleCases()
{
    // A Sync button shows its joined picture only when on with the property true. When on but not
    // joined, or with the property absent, it shows the ACT picture, and when off it shows its off
    // picture. The send_edition DirectionSwitch is inverted: off shows SwitchONTWO. In the
    // receiver, ReceiverSync takes the receiver button, not the sync pictures, and nameless
    // toggles take switchButton. The send draws sendButtonv2 for any name.
    return {
        { 0,
          { { "BigKnob", 0.0f, "mediumKnob_00000_png" },
            { "BigKnob", 1.0f, "mediumKnob_00128_png" },
            { "BigKnob", 63.5f / 128.0f, "mediumKnob_00064_png" },
            { "BigKnob", kNaN, "mediumKnob_00000_png" },
            { "SmallKnob", 0.25f, "smallKnob_00032_png" },
            { "CarveKnob", 1.0f, "smallKnob_00128_png" },
            { "ReceiveKnob", 1.0f / 3.0f, "smallKnob_00043_png" },
            { "ReceiveKnob", 1.0f, "smallKnob_00107_png" },
            { "ReceiveKnob", -0.3f, "smallKnob_00019_png" },
            { "bigknob", 0.5f, kFramework },
            { "BigKnob ", 0.5f, kFramework },
            { "SendKnob", 0.5f, kFramework } },
          { { "Threshold", 0.0, 1.0, 0.999, "GATE_knob_00127_png" },
            { "Threshold", 0.0, 1.0, 1.0, "GATE_knob_00128_png" },
            { "Threshold", -60.0, 0.0, -30.0, "GATE_knob_00064_png" },
            { "Gate", -60.0, 0.0, -30.0, kFramework } },
          { { "SyncButton", true, true, "SyncButtonON_png" },
            { "SyncButton", true, false, "SyncButtonACT_png" },
            { "SyncButton", true, {}, "SyncButtonACT_png" },
            { "SyncButton", false, true, "ButtonOFF_png" },
            { "MeterSwitch", true, {}, "SwitchONTWO_png" },
            { "MeterSwitch", false, {}, "SwitchOFF_png" },
            { "BypassButton", true, {}, "ButtonON_png" },
            { "", false, {}, "ButtonOFF_png" } } },
        { 1,
          { { "BigKnob", 0.5f, "mediumKnob_00064_png" },
            { "SmallKnob", 1.0f, "smallKnob_00128_png" },
            { "SendKnob", 0.0f, "smallKnob_00019_png" },
            { "SendKnob", 2.0f / 3.0f, "smallKnob_00085_png" },
            { "SendKnob", 1.0f, "smallKnob_00107_png" },
            { "CarveKnob", 0.5f, kFramework },
            { "ReceiveKnob", 0.5f, kFramework } },
          { { "Gate", -80.0, 10.0, -60.0, "GATE_knob_00000_png" },
            { "Gate", -80.0, 10.0, -30.0, "GATE_knob_00064_png" },
            { "Gate", -80.0, 10.0, -0.5, "GATE_knob_00126_png" },
            { "Gate", -80.0, 10.0, -70.0, "GATE_knob_00000_png" },
            { "Gate", -80.0, 10.0, 6.0, "GATE_knob_00128_png" },
            { "Threshold", 0.0, 1.0, 0.5, kFramework } },
          { { "DirectionSwitch", false, {}, "SwitchONTWO_png" },
            { "DirectionSwitch", true, {}, "SwitchOFF_png" },
            { "CompLimitSwitch", true, {}, "SwitchONTWO_png" },
            { "CompLimitSwitch", false, {}, "SwitchOFF_png" },
            { "SendBypassButton", true, {}, "ButtonON_png" },
            { "EqButton", false, {}, "ButtonOFF_png" },
            { "lowswitch", true, {}, "ButtonON_png" } } },
        { 2,
          { { "Amount", 0.0f, "amount_0001_png" },
            { "Amount", 0.25f, "amount_0060_png" },
            { "Amount", 0.75f, "amount_0190_png" },
            { "Amount", 1.0f, "amount_0256_png" },
            { "Attack", 0.5f, "attack_0064_png" },
            { "Attack", 1.0f, "attack_0128_png" },
            { "Release", 0.25f, "release_0032_png" },
            { "Release", 0.75f, "release_0095_png" },
            { "BigKnob", 0.5f, kNothing },
            { "SmallKnob", 0.5f, kNothing } },
          { { "Threshold", 0.0, 1.0, 0.0, "threshold_0000_png" },
            { "Threshold", 0.0, 1.0, 0.5, "threshold_0064_png" },
            { "Threshold", 0.0, 1.0, 0.999, "threshold_0127_png" },
            { "Threshold", 0.0, 1.0, 1.0, "threshold_0128_png" },
            { "Gate", -60.0, 0.0, -30.0, kFramework } },
          { { "Receiver2", true, {}, "recButtonOn_png" },
            { "Receiver0", false, {}, "recButtonOff_png" },
            { "Sync", true, true, "SyncParamsOn_png" },
            { "Sync", true, false, "SyncButtonACT_png" },
            { "Sync", true, {}, "SyncButtonACT_png" },
            { "Sync", false, true, "SyncParamsOff_png" },
            { "ReceiverSync", true, {}, "recButtonOn_png" },
            { "", true, {}, "switchButtonOn_png" },
            { "Bypass", false, {}, "switchButtonOff_png" } } },
        { 3,
          { { "BigKnob", 0.5f, kFramework }, { "SendKnob", 0.5f, kFramework } },
          { { "Gate", -60.0, 0.0, -60.0, "GATE_knob_00000_png" },
            { "Gate", -60.0, 0.0, -30.0, "GATE_knob_00064_png" },
            { "Gate", -60.0, 0.0, 0.0, "GATE_knob_00128_png" },
            { "Threshold", 0.0, 1.0, 0.5, kFramework } },
          { { "Send0", true, {}, "sendButtonOnv2_png" },
            { "Send3", false, {}, "sendButtonOffv2_png" },
            { "AnyOtherButton", true, {}, "sendButtonOnv2_png" } } },
    };
}

// One look-and-feel serves all cases of a bundle, so pictures it already holds are reused across
// cases. Knobs are sampled at the centre, faders near the top middle, and toggles in the picture
// area.
TEST_F (LookAndFeelDrawing, EachValuePicksItsResource)
{
    for (const auto& bundle : bundleCases())
    {
        const auto& family = kFamily[bundle.family];
        // A new instance per bundle keeps one family's held pictures from reaching another.
        auto lnf = family.make();
        for (const auto& c : bundle.knobs)
            expectDrawn (drawKnob (*lnf, c.name, c.position), 20, 20, c.expected,
                         juce::String (family.bundle) + " knob '" + c.name + "' at " + juce::String (c.position));
        for (const auto& c : bundle.faders)
            expectDrawn (drawFader (*lnf, c.name, c.start, c.end, c.value), 150, 10, c.expected,
                         juce::String (family.bundle) + " fader '" + c.name + "' at " + juce::String (c.value));
        for (const auto& c : bundle.toggles)
            expectDrawn (drawToggle (*lnf, c.name, c.on, c.joined), 20, 10, c.expected,
                         juce::String (family.bundle) + " toggle '" + c.name + "' " + (c.on ? "on" : "off"));
    }
}

// The first-generation Threshold draws a scale picture with the fader frame over it. At x 21 only
// the scale shows, left of the frame's first column at 23.
TEST_F (LookAndFeelDrawing, FirstGenerationThresholdLiesOverItsScale)
{
    receiver::CustomLookAndFeel lnf (&FakeResources::lookup);
    const auto image = drawFader (lnf, "Threshold", 0.0, 1.0, 0.5);
    // Square pictures: the frame is 255 wide at x 23..277, the scale 339 wide from x 20 and y 33.
    EXPECT_EQ (pixel (image, 21, 100), FakeResources::colourFor ("threshold_scale_png"));
    EXPECT_EQ (pixel (image, 150, 100), FakeResources::colourFor ("threshold_0064_png"));
    EXPECT_EQ (pixel (image, 150, 270).getAlpha(), 0); // 255 high whatever the rectangle

    // A fresh instance holds no scale picture yet. With the scale missing, nothing is drawn at
    // all, not even the frame.
    receiver::CustomLookAndFeel withoutScale (&FakeResources::lookup);
    FakeResources::missing.insert ("threshold_scale_png");
    EXPECT_TRUE (isBlank (drawFader (withoutScale, "Threshold", 0.0, 1.0, 0.5)));
}

TEST_F (LookAndFeelDrawing, FirstGenerationSwitchShowsItsTextBelowThePicture)
{
    receiver::CustomLookAndFeel lnf (&FakeResources::lookup);
    juce::Image image (juce::Image::ARGB, 40, 46, true);
    juce::ToggleButton button ("BYPASS");
    button.setSize (40, 46);
    button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    {
        juce::Graphics g (image);
        lnf.drawToggleButton (g, button, false, false);
    }
    // Picture in the top 26 pixels, text somewhere in the bottom 20, nothing over the text strip's
    // corners.
    EXPECT_EQ (pixel (image, 20, 13), FakeResources::colourFor ("switchButtonOff_png"));
    bool textDrawn = false;
    for (int y = 26; y < 46; ++y)
        for (int x = 0; x < 40; ++x)
            textDrawn = textDrawn || pixel (image, x, y).getAlpha() != 0;
    // The text check is waived when the font file is absent.
    EXPECT_TRUE (textDrawn || ! FakeResources::fontFileExists());
}

// Runs the same sequence once with the frame missing and once with it undecodable. Either way it
// must draw nothing, be looked up again on every draw, and leave other frames unaffected.
TEST_F (LookAndFeelDrawing, MissingOrUndecodableResourceDrawsNothingAndIsLookedUpAgain)
{
    const std::string frame64 = "GATE_knob_00064_png";
    for (auto* faulty : { &FakeResources::missing, &FakeResources::undecodable })
    {
        // A new instance per fault, so the frame decoded in the first pass is not already held.
        // The reset comes after construction, so only the draws below are counted.
        receiver_edition::CustomLookAndFeel lnf (&FakeResources::lookup);
        FakeResources::reset();
        faulty->insert (frame64);
        EXPECT_TRUE (isBlank (drawFader (lnf, "Threshold", 0.0, 1.0, 0.5)));
        EXPECT_TRUE (isBlank (drawFader (lnf, "Threshold", 0.0, 1.0, 0.5)));
        EXPECT_EQ (FakeResources::lookups[frame64], 2);
        // 0.25 selects frame 32, which is not faulty.
        EXPECT_FALSE (isBlank (drawFader (lnf, "Threshold", 0.0, 1.0, 0.25))); // other frames still drawn

        faulty->clear();
        EXPECT_EQ (pixel (drawFader (lnf, "Threshold", 0.0, 1.0, 0.5), 150, 10), FakeResources::colourFor (frame64));
        drawFader (lnf, "Threshold", 0.0, 1.0, 0.5);
        // Three lookups: the two failed draws plus one that succeeded. The last draw uses the held
        // picture.
        EXPECT_EQ (FakeResources::lookups[frame64], 3); // decoded once, then kept
    }

    // Toggle pictures follow the same rule: an undecodable ButtonON_png draws nothing and is
    // looked up on each draw.
    receiver_edition::CustomLookAndFeel lnf (&FakeResources::lookup);
    FakeResources::reset();
    FakeResources::undecodable.insert ("ButtonON_png");
    EXPECT_TRUE (isBlank (drawToggle (lnf, "Bypass", true, {})));
    EXPECT_TRUE (isBlank (drawToggle (lnf, "Bypass", true, {})));
    EXPECT_EQ (FakeResources::lookups["ButtonON_png"], 2);
}

// The edition bundles and the send place their fader through the same column layout as
// faderColumnLayout's cases. Width 36 with column 36 keeps the whole width, while width 80 gives a
// centred column 40 wide.
TEST_F (LookAndFeelDrawing, FaderLayoutPerBundle)
{
    struct LayoutCase
    {
        size_t family;
        const char* name;
        int width, height, textWidth;
        juce::Rectangle<int> slider, text;
    };
    const LayoutCase cases[] = {
        { 0, "Threshold", 36, 216, 52, { 0, 0, 36, 200 }, { -8, 200, 52, 16 } },
        { 1, "Gate", 36, 216, 52, { 0, 0, 36, 200 }, { -8, 200, 52, 16 } },
        { 3, "Gate", 80, 240, 70, { 20, 0, 40, 224 }, { 5, 224, 70, 16 } },
    };
    for (const auto& c : cases)
    {
        auto lnf = kFamily[c.family].make();
        // The text box is asked for above, yet every expected box lies below the slider, so these
        // look-and-feels ignore the requested text-box position.
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxAbove);
        slider.setName (c.name);
        slider.setTextBoxStyle (juce::Slider::TextBoxAbove, false, c.textWidth, 16);
        slider.setSize (c.width, c.height);
        const auto layout = lnf->getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.slider) << kFamily[c.family].bundle;
        EXPECT_EQ (layout.textBoxBounds, c.text) << kFamily[c.family].bundle;
    }

    // The first-generation receiver keeps the framework's layout for its fader.
    receiver::CustomLookAndFeel firstGeneration (&FakeResources::lookup);
    // The plain framework look-and-feel is the reference the first-generation layout must equal.
    juce::LookAndFeel_V4 framework;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    slider.setName ("Threshold");
    slider.setSize (36, 216);
    EXPECT_EQ (firstGeneration.getSliderLayout (slider).sliderBounds, framework.getSliderLayout (slider).sliderBounds);
}

// Combo boxes use a 0xff1a1a1a surface with a 0xff242424 arrow area at the right edge. The area is
// 28 pixels wide on a 202-wide box (from x 174) and 20 on a 100-wide one (from x 80). The compact
// property removes the area.
TEST_F (LookAndFeelDrawing, CombosAndPopupsAreFlatAndDark)
{
    const auto drawCombo = [] (FilmStripLookAndFeel& lnf, int width, int height, bool compact) {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::ComboBox box;
        box.setSize (width, height);
        box.getProperties().set (FilmStripLookAndFeel::kCompactComboProperty, compact);
        juce::Graphics g (image);
        lnf.drawComboBox (g, width, height, false, 0, 0, width, height, box);
        return image;
    };
    const juce::Colour surface (0xff1a1a1a), arrowArea (0xff242424);

    receiver_edition::CustomLookAndFeel edition (&FakeResources::lookup);
    auto wide = drawCombo (edition, 202, 24, false);
    EXPECT_EQ (pixel (wide, 173, 2), surface);
    EXPECT_EQ (pixel (wide, 174, 2), arrowArea); // 28 pixels from x = 174
    // The white arrow is sampled at the arrow area's middle: 174 + 14 = 188, near half of 24.
    EXPECT_EQ (pixel (wide, 188, 11), juce::Colours::white);
    auto narrow = drawCombo (edition, 100, 24, false);
    EXPECT_EQ (pixel (narrow, 79, 2), surface);
    EXPECT_EQ (pixel (narrow, 80, 2), arrowArea); // 20 pixels
    EXPECT_EQ (pixel (drawCombo (edition, 64, 18, true), 60, 2), surface);

    send_edition::CustomLookAndFeel send (&FakeResources::lookup);
    // send_edition keeps the arrow area even with the compact property set.
    EXPECT_EQ (pixel (drawCombo (send, 202, 24, true), 180, 2), arrowArea); // no compact boxes here
    receiver::CustomLookAndFeel firstGeneration (&FakeResources::lookup);
    EXPECT_EQ (pixel (drawCombo (firstGeneration, 202, 24, false), 180, 2), surface); // never an arrow area

    // positionComboBoxText gives a compact box's label the whole box, centred. A plain label is
    // inset 1 pixel and stops at the arrow area: from x 1 to 173, 172 wide and 24 − 2 high.
    juce::ComboBox compact, plain;
    juce::Label compactLabel, plainLabel;
    compact.setSize (64, 18);
    compact.getProperties().set (FilmStripLookAndFeel::kCompactComboProperty, true);
    plain.setSize (202, 24);
    edition.positionComboBoxText (compact, compactLabel);
    edition.positionComboBoxText (plain, plainLabel);
    EXPECT_EQ (compactLabel.getBounds(), juce::Rectangle<int> (0, 0, 64, 18));
    EXPECT_EQ (compactLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (plainLabel.getBounds(), juce::Rectangle<int> (1, 1, 172, 22));
    // Compact boxes open their popup upwards, and plain ones downwards.
    EXPECT_EQ (edition.getOptionsForComboBoxPopupMenu (compact, compactLabel).getPreferredPopupDirection(),
               juce::PopupMenu::Options::PopupDirection::upwards);
    EXPECT_EQ (edition.getOptionsForComboBoxPopupMenu (plain, plainLabel).getPreferredPopupDirection(),
               juce::PopupMenu::Options::PopupDirection::downwards);

    // A separator item draws a line one pixel high at y 4, from x 6 to 193. Every pixel around it
    // stays transparent.
    juce::Image separator (juce::Image::ARGB, 200, 10, true);
    {
        juce::Graphics g (separator);
        edition.drawPopupMenuItem (g, { 0, 0, 200, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    EXPECT_EQ (pixel (separator, 6, 4), juce::Colour (0xff3a3a3a));
    EXPECT_EQ (pixel (separator, 193, 4), juce::Colour (0xff3a3a3a));
    for (const auto& outside : { juce::Point<int> (5, 4), juce::Point<int> (194, 4), juce::Point<int> (6, 3),
                                 juce::Point<int> (6, 5) })
        EXPECT_EQ (pixel (separator, outside.x, outside.y).getAlpha(), 0) << outside.toString();
}

// The second call returns the same typeface pointer without any lookup. Every family's label font,
// text-button font (even at button height 30) and Montserrat font must use that typeface at height
// 12, as must receiver_edition's popup menu font.
TEST (Montserrat, TypefaceIsMadeOnceFromTheEmbeddedFontAndEveryLookAndFeelUsesIt)
{
    // The embedded font is required here, unlike in the switch text test, which waives its check
    // without the font.
    ASSERT_TRUE (FakeResources::fontFileExists());
    const auto typeface = common::gui::montserratTypeface (&FakeResources::lookup);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Montserrat");
    FakeResources::lookups.clear();
    EXPECT_EQ (common::gui::montserratTypeface (&FakeResources::lookup), typeface);
    EXPECT_TRUE (FakeResources::lookups.empty()); // once per process

    juce::Label label;
    juce::TextButton button;
    for (const auto& family : kFamily)
    {
        auto lnf = family.make();
        for (const auto& font : { lnf->getLabelFont (label), lnf->getTextButtonFont (button, 30),
                                  lnf->getMontserratFont (12.0f) })
        {
            EXPECT_EQ (font.getTypefacePtr(), typeface) << family.bundle;
            EXPECT_FLOAT_EQ (font.getHeight(), 12.0f) << family.bundle;
        }
    }
    receiver_edition::CustomLookAndFeel edition (&FakeResources::lookup);
    EXPECT_EQ (edition.getPopupMenuFont().getTypefacePtr(), typeface);
}

// When the lookup has no font, montserratTypeface gives null. Label fonts then ask for the family
// "Montserrat" by name, still at height 12.
TEST (Montserrat, WithoutTheEmbeddedFontFontsAskForTheFamilyByName)
{
    EXPECT_EQ (common::gui::montserratTypeface (&FakeResources::lookupWithoutFont), nullptr);
    receiver_edition::CustomLookAndFeel lnf (&FakeResources::lookupWithoutFont);
    juce::Label label;
    const auto font = lnf.getLabelFont (label);
    EXPECT_EQ (font.getTypefaceName(), "Montserrat");
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
}
} // namespace
} // namespace kestrova::test
