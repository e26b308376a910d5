/*
 * Implements the family's shared drawing. Knobs and the one fader take film-strip frames chosen by
 * matching the component's name against what the subclass registered, and toggle buttons show
 * whichever picture the subclass's toggleLook names. Combo boxes and menus are drawn flat and dark
 * when Style asks for it. Subclasses register strips, images, knobs and the fader from their
 * constructors through addStrip, addImage, addKnob and setFader. Anything unmatched falls through
 * to LookAndFeel_V4, and an exception while fetching or drawing a frame or picture only leaves
 * that control undrawn for that paint.
 */
#include "common/gui/FilmStripLookAndFeel.h"

#include "common/gui/FrameRules.h"
#include "common/gui/Montserrat.h"

namespace kestrova::common::gui
{
namespace
{
// One text height for every piece of text this class sets a Montserrat font on.
constexpr float kTextHeight = 12.0f;
const juce::Colour kSurface { 0xff1a1a1a };
const juce::Colour kArrowArea { 0xff242424 };
const juce::Colour kHighlightedItem { 0xff2a2a2a };
const juce::Colour kSeparator { 0xff3a3a3a };
} // namespace

FilmStripLookAndFeel::FilmStripLookAndFeel (ResourceLookup resourceLookup, Style lookStyle)
    : lookup (resourceLookup), style (lookStyle)
{
}

FilmStripLookAndFeel::~FilmStripLookAndFeel() = default;

juce::Font FilmStripLookAndFeel::getMontserratFont (float height) const { return montserratFont (lookup, height); }

// A missing property reads as false, so components that were never marked keep the ordinary look.
bool FilmStripLookAndFeel::boolProperty (const juce::Component& component, const char* name)
{
    return static_cast<bool> (component.getProperties().getWithDefault (name, false));
}

bool FilmStripLookAndFeel::isCompactCombo (const juce::Component& component) const
{
    // Both the Style switch and the component's own property must be on; if either is off, the box
    // gets the ordinary combo drawing.
    return style.compactCombos && boolProperty (component, kCompactComboProperty);
}

FilmStrip& FilmStripLookAndFeel::addStrip (juce::String prefix, int digits, int numFrames, int firstNumber)
{
    // Each strip is held through a unique_ptr, so the returned reference stays valid when later
    // additions grow the vector; subclasses keep these references as members.
    strips.push_back (std::make_unique<FilmStrip> (std::move (prefix), digits, numFrames, firstNumber));
    return *strips.back();
}

ResourceImage& FilmStripLookAndFeel::addImage (juce::String resourceName)
{
    images.push_back (std::make_unique<ResourceImage> (std::move (resourceName)));
    return *images.back();
}

void FilmStripLookAndFeel::addKnob (juce::String componentName, FilmStrip& strip, KnobFrameRule frameFor)
{
    // A knob keeps only a pointer to its strip, so the strip must outlive it; a name registered
    // twice only ever uses its first entry, because drawRotarySlider stops at the first match.
    knobs.push_back ({ std::move (componentName), &strip, frameFor });
}

void FilmStripLookAndFeel::setFader (Fader newFader) { fader = std::move (newFader); }

juce::StringArray FilmStripLookAndFeel::getResourceNames() const
{
    juce::StringArray names;
    // Strip names come first, then the single images, each in registration order; duplicates are
    // kept.
    for (const auto& strip : strips)
        names.addArray (strip->resourceNames());
    for (const auto& image : images)
        names.add (image->getResourceName());
    return names;
}

int FilmStripLookAndFeel::proportionFaderFrame (juce::Slider& slider)
{
    // The frame follows the slider's position as a 0..1 proportion of its length, so with a skewed
    // range the frames move with the thumb rather than with the raw value.
    return frames::proportionFaderFrame (static_cast<float> (slider.valueToProportionOfLength (slider.getValue())));
}

int FilmStripLookAndFeel::gateFaderFrame (juce::Slider& slider)
{
    return frames::gateFaderFrame (static_cast<float> (slider.getValue()));
}

void FilmStripLookAndFeel::drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                 image.getHeight());
}

void FilmStripLookAndFeel::drawFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    g.drawImage (image, area.toFloat(), juce::RectanglePlacement::centred);
}

//==============================================================================
juce::Font FilmStripLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return getMontserratFont (kTextHeight); }

juce::Font FilmStripLookAndFeel::getLabelFont (juce::Label&) { return getMontserratFont (kTextHeight); }

void FilmStripLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Catching here means a failed picture load costs only this button's drawing for this paint
    // and never leaves the paint callback.
    try
    {
        const auto look = toggleLook (button);
        if (look.picture != nullptr)
            if (const auto* image = picture (*look.picture))
                drawFitted (g, *image, look.area);

        if (look.withTextBelow)
        {
            // The text sits in a bottom strip at most 20 px tall: a 60 px button gets its text
            // over y 40..60, while a 14 px one uses its whole height.
            const int strip = std::min (button.getHeight(), 20);
            g.setColour (button.findColour (juce::ToggleButton::textColourId));
            g.setFont (getMontserratFont (kTextHeight));
            g.drawText (button.getButtonText(), 0, button.getHeight() - strip, button.getWidth(), strip,
                        juce::Justification::centred, false);
        }
    }
    catch (const std::exception&)
    {
        // Left undrawn for this paint.
    }
}

void FilmStripLookAndFeel::drawFaderFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<int> area)
{
    drawStretched (g, frame, area);
}

void FilmStripLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    // Only the slider named as the fader gets a film-strip frame, and only once a strip has been
    // set; every other linear slider keeps the framework's drawing.
    if (fader.strip == nullptr || slider.getName() != fader.name)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle,
                                          slider);
        return;
    }
    try
    {
        // frameFor turns the slider's state into a frame index; if no frame comes back, the fader
        // stays blank for this paint.
        if (const auto* frame = fader.strip->frame (fader.frameFor (slider), lookup))
            drawFaderFrame (g, *frame, { x, y, width, height });
    }
    catch (const std::exception&)
    {
    }
}

void FilmStripLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& name = slider.getName();
    // A linear search by name: the first matching knob wins, and the function returns whether or
    // not its frame was drawn.
    for (const auto& knob : knobs)
    {
        if (knob.name != name)
            continue;
        try
        {
            if (const auto* frame = knob.strip->frame (knob.frameFor (sliderPos), lookup))
                drawStretched (g, *frame, { x, y, width, height });
        }
        catch (const std::exception&)
        {
        }
        return;
    }
    // With drawUnnamedKnobs off, a rotary slider whose name matches no knob is left undrawn.
    if (style.drawUnnamedKnobs)
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}

juce::Slider::SliderLayout FilmStripLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // The column layout applies only to the named fader, and only when its column width is
    // positive.
    if (fader.columnWidth <= 0 || slider.getName() != fader.name)
        return LookAndFeel_V4::getSliderLayout (slider);
    return frames::faderColumnLayout (slider.getWidth(), slider.getHeight(), slider.getTextBoxWidth(),
                                      slider.getTextBoxHeight(), fader.columnWidth);
}

//==============================================================================
void FilmStripLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (! style.flatMenus)
        return LookAndFeel_V4::drawPopupMenuBackground (g, width, height);
    g.fillAll (kSurface);
}

void FilmStripLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                              bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                              const juce::String& text, const juce::String& shortcutKeyText,
                                              const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (! style.flatMenus)
        return LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                  text, shortcutKeyText, icon, textColour);
    if (isSeparator)
    {
        g.setColour (kSeparator);
        // A one-pixel line inset 6 px on each side, just above the vertical middle: in a 100x8
        // area it runs from x 6 to 94 at y 3.
        g.fillRect (area.getX() + 6, area.getY() + area.getHeight() / 2 - 1, std::max (0, area.getWidth() - 12), 1);
        return;
    }
    // A disabled item never shows the highlight, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (kHighlightedItem);
        g.fillRect (area);
    }
    g.setColour (juce::Colours::white);
    g.setFont (getMontserratFont (kTextHeight));
    // The text is inset 4 px on the left and right and ends in an ellipsis when it is too long;
    // max(0, ...) stops narrow areas from giving negative sizes.
    g.drawText (text, area.getX() + 4, area.getY(), std::max (0, area.getWidth() - 8), std::max (0, area.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::Font FilmStripLookAndFeel::getPopupMenuFont()
{
    return style.flatMenus ? getMontserratFont (kTextHeight) : LookAndFeel_V4::getPopupMenuFont();
}

void FilmStripLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                         int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    if (! style.flatMenus)
        return LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);

    g.setColour (kSurface);
    g.fillRect (0, 0, width, height);
    // Compact combos, and styles without an arrow area, stop after the plain fill; the selected
    // text comes from the ComboBox's own label.
    if (isCompactCombo (box) || ! style.comboArrowArea)
        return;

    // The arrow area is a fifth of the width, capped at 28 px: a 100 px box gives 20, a 200 px box
    // gives 28.
    const int arrowWidth = std::min (width / 5, 28);
    g.setColour (kArrowArea);
    g.fillRect (width - arrowWidth, 0, arrowWidth, height);

    const float cx = static_cast<float> (width - arrowWidth) + static_cast<float> (arrowWidth) * 0.5f;
    const float cy = static_cast<float> (height) * 0.5f;
    juce::Path arrow;
    // An 8x5 px downward triangle centred in the arrow area; in a 100 px box it is centred at x
    // 90.
    arrow.addTriangle (cx - 4.0f, cy - 2.5f, cx + 4.0f, cy - 2.5f, cx, cy + 2.5f);
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
}

juce::Font FilmStripLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Compact combos use the shared Montserrat height; the others keep the framework's font, even
    // in the flat style.
    return isCompactCombo (box) ? getMontserratFont (kTextHeight) : LookAndFeel_V4::getComboBoxFont (box);
}

void FilmStripLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (! isCompactCombo (box))
        return LookAndFeel_V4::positionComboBoxText (box, label);

    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
    // Set only when it differs, so repeated layout passes leave the label alone.
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);
}

juce::PopupMenu::Options FilmStripLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
    // Compact selectors open upwards; every other option comes from the framework unchanged.
    if (isCompactCombo (box))
        return options.withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards);
    return options;
}

void FilmStripLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                juce::Label& label)
{
    if (! style.flatMenus)
        return LookAndFeel_V4::drawComboBoxTextWhenNothingSelected (g, box, label);
    g.setColour (juce::Colours::white);
    g.setFont (getMontserratFont (kTextHeight));
    // The placeholder is centred with 4 px insets, and always white whatever colours the box has.
    g.drawText (box.getTextWhenNothingSelected(), 4, 0, std::max (0, box.getWidth() - 8), std::max (0, box.getHeight()),
                juce::Justification::centred, true);
}
} // namespace kestrova::common::gui
