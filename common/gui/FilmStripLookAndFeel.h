#pragma once

#include "common/gui/ResourceImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kestrova::common::gui
{
// The family's look-and-feel: knobs and faders drawn from film strips and toggle buttons from
// pictures, chosen by the component's name; flat dark combo boxes and popup menus with white
// Montserrat text. Each bundle's `CustomLookAndFeel` derives from it and states only what differs:
// which knob names map to which strip and frame rule, its fader, how it picks a toggle picture, and
// a few switches in `Style`. Whatever is not handled here keeps LookAndFeel_V4's drawing.
class FilmStripLookAndFeel : public juce::LookAndFeel_V4
{
public:
    struct Style
    {
        // Combo boxes and popup menus drawn flat and dark; false keeps the framework's.
        bool flatMenus = true;
        // A combo box with the property "qzCompactCombo" set is compact: text over the whole box,
        // centred, no arrow area, popup opening upwards.
        bool compactCombos = true;
        // Combo boxes that are not compact get an arrow area at their right end.
        bool comboArrowArea = true;
        // Rotary sliders whose name maps to no strip: framework drawing, or nothing at all.
        bool drawUnnamedKnobs = true;
    };

    using KnobFrameRule = int (*) (float sliderPosition);
    using FaderFrameRule = int (*) (juce::Slider& slider);

    // The fader: its component name, strip and frame rule; a column width of 0 keeps the framework's
    // slider layout.
    struct Fader
    {
        juce::String name;
        FilmStrip* strip = nullptr;
        FaderFrameRule frameFor = nullptr;
        int columnWidth = 0;
    };

    static constexpr const char* kCompactComboProperty = "qzCompactCombo";
    static constexpr const char* kSyncJoinedProperty = "psyncJoined";

    FilmStripLookAndFeel (ResourceLookup lookup, Style style);
    ~FilmStripLookAndFeel() override;

    // Montserrat at the given height, from the typeface the process made once from the bundle.
    juce::Font getMontserratFont (float height) const;
    bool isCompactCombo (const juce::Component& component) const;

    // Every resource name this look-and-feel can ask for.
    juce::StringArray getResourceNames() const;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

protected:
    // What a toggle button shows: a picture fitted and centred in `area`, and for some its text in
    // the strip below.
    struct ToggleLook
    {
        ResourceImage* picture = nullptr;
        juce::Rectangle<int> area;
        bool withTextBelow = false;
    };
    virtual ToggleLook toggleLook (const juce::ToggleButton& button) = 0;

    // Draws the fader's frame into the rectangle the framework gives; a bundle whose fader has more
    // to it overrides this.
    virtual void drawFaderFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> area);

    // The deliverable's pictures and strips, owned here for its lifetime.
    FilmStrip& addStrip (juce::String prefix, int digits, int numFrames, int firstNumber = 0);
    ResourceImage& addImage (juce::String resourceName);
    void addKnob (juce::String componentName, FilmStrip& strip, KnobFrameRule frameFor);
    void setFader (Fader fader);

    const juce::Image* picture (ResourceImage& image) { return image.get (lookup); }
    ResourceLookup getLookup() const noexcept { return lookup; }

    static void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);
    static void drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);
    static bool boolProperty (const juce::Component& component, const char* name);

    // The fader rules of the family: by the proportion of the slider's length the value sits at, or
    // by the gate value in dB over -60..0.
    static int proportionFaderFrame (juce::Slider& slider);
    static int gateFaderFrame (juce::Slider& slider);

private:
    struct Knob
    {
        juce::String name;
        FilmStrip* strip;
        KnobFrameRule frameFor;
    };

    ResourceLookup lookup;
    Style style;
    std::vector<std::unique_ptr<FilmStrip>> strips;
    std::vector<std::unique_ptr<ResourceImage>> images;
    std::vector<Knob> knobs;
    Fader fader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripLookAndFeel)
};
} // namespace kestrova::common::gui
