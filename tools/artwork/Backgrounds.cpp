/*
 * Draws each bundle's background picture, the one shown under all the controls: a backdrop, the
 * product name, panels framing groups of controls, captions and level scales. Positions come from
 * the bundles' layout tables (control bounds, rotary areas and fader columns), so moving a control
 * in a layout moves its panel and caption when the pictures are drawn again. The helpers turn
 * integer layout rectangles into float ones and place text relative to them. Each draw function
 * stands alone and works in editor pixels.
 */
#include "tools/artwork/Backgrounds.h"

#include "tools/artwork/ArtworkPlan.h"

#include "tools/artwork/Drawing.h"
#include "tools/artwork/Geometry.h"

#include <initializer_list>

namespace kestrova::artwork
{

namespace
{
    using kestrova::layout::ComponentPlace;

    // Converts a control's integer bounds to float.
    juce::Rectangle<float> boundsOf (const ComponentPlace& p)
    {
        return { float (p.bounds.x), float (p.bounds.y), float (p.bounds.width), float (p.bounds.height) };
    }

    // The knob's rotary area within its place, not its whole bounds.
    juce::Rectangle<float> knobAreaOf (const ComponentPlace& p)
    {
        const auto r = kestrova::layout::rotaryArea (p);
        return { float (r.x), float (r.y), float (r.width), float (r.height) };
    }

    juce::Rectangle<float> columnOf (const ComponentPlace& fader, int width)
    {
        const auto r = kestrova::layout::faderColumn (fader, width);
        return { float (r.x), float (r.y), float (r.width), float (r.height) };
    }

    // A panel around a group of controls, grown by the given margins (left, top, right, bottom).
    juce::Rectangle<float> panelAround (std::initializer_list<ComponentPlace> group, float l, float t, float r, float b)
    {
        // The group must not be empty, since its first element seeds the union; the margins then
        // push each edge out, e.g. 43 left and 30 up for the receiver edition's first panel.
        auto area = boundsOf (*group.begin());
        for (const auto& p : group)
            area = area.getUnion (boundsOf (p));
        return juce::Rectangle<float>::leftTopRightBottom (area.getX() - l, area.getY() - t, area.getRight() + r, area.getBottom() + b);
    }

    // Vertical distance in editor pixels from a control's top edge to its caption position.
    constexpr float captionGap = 14.0f;

    // A positive extra raises the caption further, as for knobs with detent numbers (10); a
    // negative one lowers it, as for the selectors (-2).
    void captionAbove (juce::Graphics& g, const ComponentPlace& p, const juce::String& text, float extra = 0.0f)
    {
        drawCaption (g, text, boundsOf (p).getCentreX(), float (p.bounds.y) - captionGap - extra);
    }

    // Four pixels under the control's bottom edge.
    void captionBelow (juce::Graphics& g, const ComponentPlace& p, const juce::String& text)
    {
        drawCaption (g, text, boundsOf (p).getCentreX(), float (p.bounds.bottom()) + 4.0f);
    }

    // Group titles use size 11 in the text colour rather than the caption defaults.
    void groupTitle (juce::Graphics& g, const juce::String& text, float centreX, float top)
    {
        drawCaption (g, text, centreX, top, 11.0f, colours::text);
    }

    // Labels either side of a two-way switch, naming what each end chooses.
    void switchEnds (juce::Graphics& g, const ComponentPlace& p, const juce::String& left, const juce::String& right, float height = 9.0f)
    {
        // Each label sits in an 80-pixel box 4 pixels clear of the switch, justified towards it,
        // so the text hugs the switch on both sides.
        const auto r = boundsOf (p);
        drawTextAt (g, left, { r.getX() - 84.0f, r.getY(), 80.0f, r.getHeight() }, juce::Justification::centredRight, height, colours::caption, 0.04f);
        drawTextAt (g, right, { r.getRight() + 4.0f, r.getY(), 80.0f, r.getHeight() }, juce::Justification::centredLeft, height, colours::caption, 0.04f);
    }

    // Wrap geometry's double-valued proportions as float functions for drawLevelScale.
    float meterProportionOf (float db) { return float (geometry::meterProportion (db)); }
    float thresholdProportionOf (float db) { return float (geometry::thresholdProportion (db)); }

    // Six marks each, matching the count 6 passed to drawLevelScale: every 12 dB from -60 for
    // meters, every 10 dB from -50 for the threshold fader.
    const float meterMarks[] { -60, -48, -36, -24, -12, 0 };
    const float thresholdMarks[] { -50, -40, -30, -20, -10, 0 };
}

void drawReceiverEditionBackground (juce::Graphics& g)
{
    namespace l = kestrova::receiver_edition::layout;
    // The backdrop comes first because every later call paints over it.
    drawBackdrop (g, l::editorWidth, l::editorHeight);
    drawProductName (g, 30.0f, 62.0f, "KESTROVA", juce::String::fromUTF8 ("RECEIVE  \xc2\xb7  XENRA"));

    // Panels are drawn before captions so the text lands on top of them.
    drawPanel (g, panelAround ({ l::syncButton, l::bypassButton, l::receiverKnob, l::thresholdFader }, 43, 30, 37, 27));
    drawPanel (g, panelAround ({ l::attackKnob, l::releaseKnob, l::presetMenu, l::vuMeter, l::meterSwitch, l::amountKnob, l::lookaheadSelector }, 79, 15, 59, 10));
    drawPanel (g, panelAround ({ l::carveButton, l::carveFreqKnob, l::carveDepthKnob, l::carveWidthKnob }, 78, 22, 90, 18));

    captionAbove (g, l::syncButton, "SYNC");
    captionAbove (g, l::bypassButton, "BYPASS");
    captionAbove (g, l::receiverKnob, "RECEIVER", 10.0f);
    drawDetentNumbers (g, knobAreaOf (l::receiverKnob));
    captionBelow (g, l::thresholdFader, "THRESHOLD");
    // The threshold column uses the threshold proportion, so its marks follow that fader's own dB
    // mapping rather than the meter's.
    drawLevelScale (g, columnOf (l::thresholdFader, kestrova::layout::editionFaderColumnWidth), true, thresholdProportionOf, thresholdMarks, 6);

    captionAbove (g, l::attackKnob, "ATTACK");
    captionAbove (g, l::releaseKnob, "RELEASE");
    captionAbove (g, l::amountKnob, "AMOUNT");
    captionAbove (g, l::lookaheadSelector, "LOOKAHEAD");
    switchEnds (g, l::meterSwitch, "GR", "CARVE");

    captionAbove (g, l::carveButton, "EQ CARVE");
    captionAbove (g, l::carveFreqKnob, "FREQ");
    captionAbove (g, l::carveDepthKnob, "DEPTH");
    captionAbove (g, l::carveWidthKnob, "WIDTH");
}

void drawSendEditionBackground (juce::Graphics& g)
{
    namespace l = kestrova::send_edition::layout;
    drawBackdrop (g, l::editorWidth, l::editorHeight);
    drawProductName (g, 30.0f, 62.0f, "KESTROVA", juce::String::fromUTF8 ("SEND  \xc2\xb7  XENRA"));

    drawPanel (g, panelAround ({ l::compButton, l::compThresholdKnob, l::compLimitSwitch, l::presetMenu, l::vuMeter, l::compMakeupKnob, l::manualLink }, 16, 21, 7, 11));
    drawPanel (g, panelAround ({ l::eqButton, l::directionSwitch, l::lowShelfGainKnob, l::highShelfFreqKnob, l::peakQKnob }, 40, 20, 66, 26));
    drawPanel (g, panelAround ({ l::preProcessButton, l::sendBypassButton, l::busKnob, l::gateFader }, 43, 35, 44, 23));

    captionAbove (g, l::compButton, "COMP");
    captionAbove (g, l::compThresholdKnob, "THRESHOLD");
    captionAbove (g, l::compLimitSwitch, "LIMIT");
    captionAbove (g, l::compMakeupKnob, "MAKEUP");

    captionAbove (g, l::eqButton, "EQ");
    switchEnds (g, l::directionSwitch, juce::String::fromUTF8 ("COMP \xe2\x80\xba EQ"), juce::String::fromUTF8 ("EQ \xe2\x80\xba COMP"), 8.0f);
    // The band titles share the row of the EQ switch's caption, above the order switch's labels.
    const float groupTop = float (l::eqButton.bounds.y) - captionGap - 1.0f;
    groupTitle (g, "LOW", boundsOf (l::lowShelfGainKnob).getCentreX(), groupTop);
    // Centred between the peak gain and Q knobs, then shifted 18 pixels left.
    groupTitle (g, "PEAK", (boundsOf (l::peakGainKnob).getCentreX() + boundsOf (l::peakQKnob).getCentreX()) * 0.5f - 18.0f, groupTop);
    groupTitle (g, "HIGH", boundsOf (l::highShelfGainKnob).getCentreX(), groupTop);
    for (const auto* p : { &l::lowShelfGainKnob, &l::peakGainKnob, &l::highShelfGainKnob })
        captionAbove (g, *p, "GAIN");
    for (const auto* p : { &l::lowShelfFreqKnob, &l::peakFreqKnob, &l::highShelfFreqKnob })
        captionAbove (g, *p, "FREQ");
    captionAbove (g, l::peakQKnob, "Q");

    captionAbove (g, l::preProcessButton, "PRE");
    captionAbove (g, l::sendBypassButton, "BYPASS");
    captionAbove (g, l::busKnob, "SEND", 10.0f);
    drawDetentNumbers (g, knobAreaOf (l::busKnob));
    captionBelow (g, l::gateFader, "GATE");
    drawLevelScale (g, columnOf (l::gateFader, kestrova::layout::editionFaderColumnWidth), true, meterProportionOf, meterMarks, 6);
}

void drawReceiverBackground (juce::Graphics& g)
{
    namespace l = kestrova::receiver::layout;
    drawBackdrop (g, l::editorWidth, l::editorHeight);
    drawProductName (g, 36.0f, 66.0f, "KESTROVA", "RECEIVE");

    // The window's three columns.
    const float leftW = float (l::editorWidth / 3);
    const float rightW = float ((l::editorWidth - l::editorWidth / 3) / 2);
    const float midW = float (l::editorWidth) - leftW - rightW;
    // Clear of the version text and the update link in the bottom right corner.
    const float top = 96.0f, bottom = 556.0f;
    // Each panel is inset 20 pixels from both edges of its column.
    drawPanel (g, { 20.0f, top, leftW - 40.0f, bottom - top });
    drawPanel (g, { leftW + 20.0f, top, midW - 40.0f, bottom - top });
    drawPanel (g, { leftW + midW + 20.0f, top, rightW - 40.0f, bottom - top });

    // Lowered by 2 pixels from the usual caption row.
    captionAbove (g, l::receiverSelector, "RECEIVER", -2.0f);
}

void drawSendBackground (juce::Graphics& g)
{
    namespace l = kestrova::send::layout;
    drawBackdrop (g, l::editorWidth, l::editorHeight);
    drawProductName (g, 30.0f, 62.0f, "KESTROVA", "SEND");

    // A single-control group frames just the selector with its margins.
    drawPanel (g, panelAround ({ l::sendSelector }, 22, 36, 22, 14));
    drawPanel (g, panelAround ({ l::gateSlider, l::gateLabel }, 105, 18, 108, 12));
    captionAbove (g, l::sendSelector, "BUS", -2.0f);
    // Here the scale follows the input meter's own bounds rather than a fader column.
    drawLevelScale (g, boundsOf (l::inputMeter), true, meterProportionOf, meterMarks, 6);
}

} // namespace kestrova::artwork
