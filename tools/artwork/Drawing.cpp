/*
 * Provides the generator's shared drawing routines: text helpers built on one stored typeface,
 * knob parts that drawKnob composes, the needle meter's face and needle, bar meter and fader
 * parts, buttons and switches, and background pieces. Every angle and vertical position comes from
 * the geometry helpers, so marks printed on backgrounds line up with the pointer, needle or cap
 * drawn in frame pictures. textFont builds each font from the stored typeface pointer, so
 * setTypeface should run before any routine that draws text.
 */
#include "tools/artwork/Drawing.h"

#include "tools/artwork/Geometry.h"

namespace kestrova::artwork
{

namespace
{
    // A function-local static holds the one typeface that setTypeface writes and textFont reads
    // for the rest of the run.
    juce::Typeface::Ptr& typefaceSlot()
    {
        static juce::Typeface::Ptr typeface;
        return typeface;
    }

    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        // JUCE measures the angle clockwise from twelve o'clock, the same convention as
        // geometry::knobAngle and vuAngle.
        return centre.getPointOnCircumference (radius, angle);
    }

    juce::Path arcPath (juce::Point<float> c, float radius, float from, float to)
    {
        juce::Path p;
        // Starting a new sub-path gives an open arc with no line from the origin. Callers stroke
        // it rather than fill it.
        p.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        return p;
    }

    // A soft halo: the shape filled a few times, growing and fading.
    void drawGlow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour, float spread)
    {
        // The loop runs outermost first: i = 3 grows by the full spread at alpha 0.10, and i = 1
        // grows by a third of it at alpha 0.22. The brighter, tighter layers land on top and their
        // alphas add up near the shape.
        for (int i = 3; i >= 1; --i)
        {
            const float grow = spread * float (i) / 3.0f;
            g.setColour (colour.withAlpha (0.10f + 0.06f * float (3 - i)));
            g.fillRoundedRectangle (r.expanded (grow), corner + grow);
        }
    }
}

juce::String dbText (int db)
{
    // A real minus sign: the hyphen sits too low and short beside the digits.
    return db < 0 ? juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (-db) : juce::String (db);
}

// Fonts made after this call use the new typeface. Fonts already returned by textFont keep the one
// they were built with.
void setTypeface (juce::Typeface::Ptr typeface) { typefaceSlot() = std::move (typeface); }

juce::Font textFont (float height, float letterSpacing)
{
    juce::Font f (typefaceSlot());
    f.setHeight (height);
    // The letter spacing is JUCE's extra kerning factor, a fraction of the font height added
    // between glyphs.
    f.setExtraKerningFactor (letterSpacing);
    return f;
}

void drawTextAt (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification j,
                 float height, juce::Colour colour, float letterSpacing)
{
    g.setColour (colour);
    g.setFont (textFont (height, letterSpacing));
    // With the last argument false, text that does not fit the area gets no ellipsis.
    g.drawText (text, area, j, false);
}

void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float top, float height, juce::Colour colour)
{
    // The box is a fixed 200 px wide and centred on centreX. Its height is 1.3 times the text
    // height so descenders fit, and captions always get 0.12 letter spacing.
    const float width = 200.0f;
    drawTextAt (g, text, { centreX - width / 2, top, width, height * 1.3f }, juce::Justification::centred, height, colour, 0.12f);
}

//==================================================================================================
void drawKnobTrack (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.setColour (colours::track);
    g.strokePath (arcPath (centre, radius, geometry::knobStartAngle, geometry::knobEndAngle),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawValueArc (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness, double position)
{
    // Position 0 to 1 maps linearly over the 270-degree sweep. For example, 0.5 gives angle 0,
    // straight up.
    const float to = geometry::knobAngle (position);
    g.setColour (colours::accent);
    // A zero-length arc would stroke nothing, so at or below zero a dot as wide as the stroke
    // marks the start of the sweep instead.
    if (position <= 0.0)
    {
        const auto dot = onCircle (centre, radius, to);
        g.fillEllipse (juce::Rectangle<float> (thickness, thickness).withCentre (dot));
        return;
    }
    g.strokePath (arcPath (centre, radius, geometry::knobStartAngle, to),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawKnobFace (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto body = juce::Rectangle<float> (2 * radius, 2 * radius).withCentre (centre);
    // Drop shadow, lit body, a rim catching the light from above, then the dished cap.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    // The shadow is slightly larger than the body and shifted down by 5% of the radius, so it
    // shows mainly below the knob.
    g.fillEllipse (body.expanded (radius * 0.04f + 0.5f).translated (0.0f, radius * 0.05f));
    g.setGradientFill (juce::ColourGradient (colours::bodyLight, centre.x, body.getY(),
                                             colours::bodyDark, centre.x, body.getBottom(), false));
    g.fillEllipse (body);
    // The rim gradient fades from 16% white at the top to clear at the centre, so only the upper
    // half of the outline catches light.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), centre.x, body.getY(),
                                             juce::Colours::transparentWhite, centre.x, centre.y, false));
    g.drawEllipse (body.reduced (0.5f), 1.0f);
    // The cap's diameter is 84% of the body's, leaving a visible ring of the lit body around it.
    const auto cap = body.reduced (radius * 0.16f);
    g.setGradientFill (juce::ColourGradient (colours::bodyDark.brighter (0.1f), centre.x, cap.getY(),
                                             colours::bodyLight.darker (0.2f), centre.x, cap.getBottom(), false));
    g.fillEllipse (cap);
}

void drawPointer (juce::Graphics& g, juce::Point<float> centre, float faceRadius, double position)
{
    const float angle = geometry::knobAngle (position);
    // The pointer width is 10% of the face radius, clamped to 1.4 to 5 px. A face of radius 30
    // gets 3 px, and one of radius 10 gets 1.4 px.
    const float width = juce::jlimit (1.4f, 5.0f, faceRadius * 0.10f);
    // The line runs from 30% to 84% of the face radius, so it stays on the cap and never reaches
    // the centre.
    juce::Line<float> line (onCircle (centre, faceRadius * 0.30f, angle), onCircle (centre, faceRadius * 0.84f, angle));
    g.setColour (colours::pointer);
    g.drawLine (line, width);
    // Dots at both ends round off the line's square ends.
    g.fillEllipse (juce::Rectangle<float> (width, width).withCentre (line.getStart()));
    g.fillEllipse (juce::Rectangle<float> (width, width).withCentre (line.getEnd()));
}

void drawKnob (juce::Graphics& g, float w, float h, double position)
{
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    const float outer = geometry::knobRadius (w, h);
    // For example, a 60x60 picture gives outer 29, thickness max(2.4, 2.9) = 2.9 and arc radius
    // 27.55.
    const float thickness = juce::jmax (2.4f, outer * 0.10f);
    // Stroking at this radius centres the stroke in the ring, so its outer edge sits exactly at
    // knobRadius.
    const float arcRadius = outer - thickness * 0.5f;
    drawKnobTrack (g, centre, arcRadius, thickness);
    drawValueArc (g, centre, arcRadius, thickness, position);
    // This leaves a gap between the track and the face. Continuing the 60x60 example, the face
    // radius is 29 - 2.9 - 2.03 = 24.07.
    const float face = outer - thickness - juce::jmax (2.0f, outer * 0.07f);
    drawKnobFace (g, centre, face);
    drawPointer (g, centre, face, position);
}

//==================================================================================================
namespace
{
    // The dB scale: an arc with a tick at every point of the frame table, labelled where the labels
    // have room.
    void drawVuScale (juce::Graphics& g, juce::Point<float> pivot, float r, float h)
    {
        // Tick lengths scale with the face height: 7.5% for labelled marks and 4.5% for the
        // others.
        const float big = h * 0.075f, small = h * 0.045f;
        // The arc from 10 to 22 dB is drawn heavier: that much reduction is heard as a duck.
        g.setColour (colours::caption);
        // Frames 0 to 85 span the whole sweep, from -42 to +42 degrees.
        g.strokePath (arcPath (pivot, r, geometry::vuAngle (0), geometry::vuAngle (85)), juce::PathStrokeType (1.0f));
        g.setColour (colours::caption.withAlpha (0.55f));
        // The band is stroked one small tick wide and centred half a tick outside the scale arc,
        // so its inner edge lies on the arc.
        g.strokePath (arcPath (pivot, r + small * 0.5f, geometry::vuAngle (0), geometry::vuAngle (22)),
                      juce::PathStrokeType (small));

        const float labelHeight = h * 0.085f;
        for (const auto& mark : geometry::vuMarks)
        {
            const float a = geometry::vuAngle (float (mark.frame));
            // The 12, 18 and 22 dB marks get short, unlabelled ticks; their frames (16, 11 and 0)
            // sit close to the labelled 15, 20 and the sweep's end.
            const bool labelled = mark.db != 12 && mark.db != 18 && mark.db != 22;
            g.setColour (colours::text);
            g.drawLine (juce::Line<float> (onCircle (pivot, r, a), onCircle (pivot, r + (labelled ? big : small), a)), labelled ? 1.4f : 1.0f);
            if (labelled)
            {
                // Each label is centred beyond the long tick, at three quarters of a label height
                // further out along the same angle.
                const auto at = onCircle (pivot, r + big + labelHeight * 0.75f, a);
                drawTextAt (g, juce::String (int (mark.db)), juce::Rectangle<float> (labelHeight * 2.0f, labelHeight * 1.2f).withCentre (at),
                            juce::Justification::centred, labelHeight, colours::text);
            }
        }
    }

    // The hood that hides the needle's pivot below the face.
    void drawNeedleHood (juce::Graphics& g, juce::Point<float> pivot, float r, juce::Rectangle<float> face)
    {
        juce::Path hood;
        // The arc runs from -90 to +90 degrees through twelve o'clock, which is the upper
        // half-disc around the pivot. Closing the path adds the diameter through the pivot.
        hood.addCentredArc (pivot.x, pivot.y, r * 0.46f, r * 0.46f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        hood.closeSubPath();
        // The pivot lies below the face, so the hood is clipped to the face. Restoring the state
        // keeps that clip from affecting later drawing.
        g.saveState();
        g.reduceClipRegion (face.toNearestInt());
        g.setColour (juce::Colour (0xff1c1b1e));
        g.fillPath (hood);
        g.setColour (juce::Colour (0xff3c3a3f));
        g.strokePath (hood, juce::PathStrokeType (1.0f));
        g.restoreState();
    }
}

void drawVuFace (juce::Graphics& g, float w, float h)
{
    g.fillAll (colours::vuBack);
    const auto face = juce::Rectangle<float> (w, h).reduced (3.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2f2e31), 0.0f, face.getY(),
                                             juce::Colour (0xff232225), 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (juce::Colour (0xff4a484d));
    g.drawRoundedRectangle (face.reduced (0.5f), 4.0f, 1.0f);

    // For example, when h = 100 the pivot is at y = 112 and the scale radius is 86, so the arc's
    // top reaches y = 26.
    const auto f = geometry::vuFrame (w, h);
    const juce::Point<float> pivot (f.pivotX, f.pivotY);
    drawVuScale (g, pivot, f.scaleRadius, h);
    const float labelHeight = h * 0.085f;
    drawTextAt (g, "dB", { 0.0f, h * 0.40f, w, labelHeight * 1.3f }, juce::Justification::centred, labelHeight * 1.05f, colours::caption);
    drawTextAt (g, "GAIN REDUCTION", { 0.0f, h * 0.53f, w, labelHeight * 1.2f }, juce::Justification::centred,
                labelHeight * 0.78f, colours::faint, 0.14f);
    // The hood is drawn after the scale and labels so it sits on top of them.
    drawNeedleHood (g, pivot, f.scaleRadius, face);
}

void drawNeedle (juce::Graphics& g, float w, float h, int frame)
{
    const auto f = geometry::vuFrame (w, h);
    const juce::Point<float> pivot (f.pivotX, f.pivotY);
    const float a = geometry::vuAngle (float (frame));
    // The needle starts at the hood's radius, 0.46 of the scale radius, and ends 6% of the face
    // height beyond the scale arc.
    const juce::Line<float> needle (onCircle (pivot, f.scaleRadius * 0.46f, a), onCircle (pivot, f.scaleRadius + h * 0.06f, a));
    g.saveState();
    // This is the same 3 px-inset face rectangle drawVuFace uses, so the needle never crosses the
    // face's border.
    g.reduceClipRegion (juce::Rectangle<float> (w, h).reduced (3.0f).toNearestInt());
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A wide, dark line under the thin accent line outlines the needle against the scale.
    g.drawLine (needle, 3.2f);
    g.setColour (colours::accent);
    g.drawLine (needle, 1.6f);
    g.restoreState();
}

//==================================================================================================
namespace
{
    juce::Rectangle<float> meterWell (float w, float h)
    {
        // The bar is 30% of the width, rounded to whole pixels so its sides fall on pixel edges.
        const float barWidth = std::round (w * 0.30f);
        // The well extends 2 px past the level-0 and level-1 positions: it starts at y = 4 and
        // ends at h - 4.
        return { (w - barWidth) * 0.5f, geometry::columnInset - 2.0f, barWidth, h - 2.0f * geometry::columnInset + 4.0f };
    }
}

void drawMeterWell (juce::Graphics& g, float w, float h)
{
    const auto well = meterWell (w, h);
    g.setColour (colours::well);
    g.fillRoundedRectangle (well, 2.0f);
    g.setColour (colours::panelEdge);
    g.drawRoundedRectangle (well.reduced (0.25f), 2.0f, 0.5f);
}

void drawMeterSegments (juce::Graphics& g, float w, float h, double proportion)
{
    // At zero or below, only the empty well shows.
    if (proportion <= 0.0)
        return;
    const auto well = meterWell (w, h).reduced (1.5f, 0.0f);
    const float bottom = geometry::columnY (0.0, h);
    const float top = geometry::columnY (proportion, h);
    // The gradient always spans the full column, from level 0 to level 1, so a given height has
    // the same colour at any level.
    g.setGradientFill (juce::ColourGradient (colours::accent.darker (0.55f), 0.0f, bottom,
                                             colours::accent.brighter (0.25f), 0.0f, geometry::columnY (1.0, h), false));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (well.getX(), top, well.getRight(), bottom));
    // Thin gaps every 3 dB make the bar read as a segment ladder.
    g.setColour (colours::well);
    // This gives 19 gaps, from -57 dB (proportion 0.05) up to -3 dB.
    for (int db = -57; db < 0; db += 3)
    {
        const float y = geometry::columnY (geometry::meterProportion (db), h);
        // Only gaps below the bar's top edge are drawn, so none float above a short bar.
        if (y > top)
            g.fillRect (juce::Rectangle<float> (well.getX(), y - 0.35f, well.getWidth(), 0.7f));
    }
}

void drawFaderCap (juce::Graphics& g, juce::Rectangle<float> cap)
{
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (cap.translated (0.0f, 1.0f).expanded (0.5f), 2.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5a62), 0.0f, cap.getY(),
                                             juce::Colour (0xff2a2a2f), 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 2.5f);
    g.setColour (juce::Colour (0xff0c0c0e));
    g.drawRoundedRectangle (cap.reduced (0.25f), 2.5f, 0.6f);
    // Grip ridges above and below the index line.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // Two ridges sit at plus and minus 30% of the cap height from its centre line, each inset 3 px
    // from the sides.
    for (float dy : { -0.3f, 0.3f })
        g.fillRect (juce::Rectangle<float> (cap.getX() + 3.0f, cap.getCentreY() + dy * cap.getHeight() - 0.4f, cap.getWidth() - 6.0f, 0.8f));
    g.setColour (colours::pointer);
    // The light index line lies on the cap's centre, the line that geometry aligns with the
    // meter's top for the same frame.
    g.fillRect (juce::Rectangle<float> (cap.getX() + 1.5f, cap.getCentreY() - 0.7f, cap.getWidth() - 3.0f, 1.4f));
}

void drawThresholdScale (juce::Graphics& g, float w, float h, float grooveX)
{
    const float inset = geometry::thresholdScaleInset;
    // The groove is 5 px wide, centred on grooveX, and reaches 5 px past the inset at each end.
    const auto groove = juce::Rectangle<float> (grooveX - 2.5f, inset - 5.0f, 5.0f, h - 2.0f * inset + 10.0f);
    g.setColour (colours::well);
    g.fillRoundedRectangle (groove, 2.5f);
    g.setColour (colours::panelEdge);
    g.drawRoundedRectangle (groove.reduced (0.25f), 2.5f, 0.5f);

    for (int db = -50; db <= 0; db += 5)
    {
        // For example, -25 dB gives 0.5 to the power 1.2, about 0.435, so y = 8 + 0.565 * (h -
        // 16).
        const float y = inset + float (1.0 - geometry::thresholdProportion (db)) * (h - 2.0f * inset);
        // The major marks are -50, -40 and so on to 0, six in all; the -45 to -5 marks are minor.
        const bool major = db % 10 == 0;
        g.setColour (major ? colours::text : colours::faint);
        // Both kinds of tick end 6 px left of grooveX: majors are 9 px long and minors 5 px.
        g.fillRect (juce::Rectangle<float> (grooveX - (major ? 15.0f : 11.0f), y - 0.5f, major ? 9.0f : 5.0f, 1.0f));
        if (major)
            drawTextAt (g, dbText (db), { grooveX + 6.0f, y - 6.0f, w - grooveX - 6.0f, 12.0f },
                        juce::Justification::centredLeft, 9.5f, colours::caption);
    }
}

//==================================================================================================
void drawLedButton (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour led, bool lit)
{
    const auto body = area.reduced (1.5f);
    // The corner is 30% of the body height, capped at 6 px for tall buttons.
    const float corner = juce::jmin (6.0f, body.getHeight() * 0.3f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), corner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34343a), 0.0f, body.getY(),
                                             juce::Colour (0xff1e1e22), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, corner);
    g.setColour (lit ? led.withAlpha (0.45f) : colours::edge);
    g.drawRoundedRectangle (body.reduced (0.5f), corner, 1.0f);

    // The LED bar is 16% of the body height but never under 3 px, and it is 52% of the body width.
    const float ledHeight = juce::jmax (3.0f, body.getHeight() * 0.16f);
    const auto bar = juce::Rectangle<float> (body.getWidth() * 0.52f, ledHeight).withCentre (body.getCentre());
    if (lit)
    {
        // The glow goes down first so the LED bar and its highlight are drawn over it.
        drawGlow (g, bar, ledHeight * 0.5f, led, ledHeight * 1.2f);
        g.setColour (led);
        g.fillRoundedRectangle (bar, ledHeight * 0.5f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        // The highlight is a smaller strip, 20% narrower on each side, nudged up to read as a
        // reflection.
        g.fillRoundedRectangle (bar.reduced (bar.getWidth() * 0.2f, ledHeight * 0.3f).translated (0.0f, -ledHeight * 0.1f), ledHeight * 0.3f);
    }
    else
    {
        g.setColour (colours::well);
        g.fillRoundedRectangle (bar, ledHeight * 0.5f);
        g.setColour (colours::unlit);
        g.drawRoundedRectangle (bar.reduced (0.25f), ledHeight * 0.5f, 0.5f);
    }
}

void drawSlideSwitch (juce::Graphics& g, float w, float h, bool on)
{
    const auto trackArea = juce::Rectangle<float> (w, h).reduced (1.0f);
    // A corner of half the height makes the track a pill.
    const float corner = trackArea.getHeight() * 0.5f;
    g.setColour (on ? colours::accent.withAlpha (0.85f) : juce::Colour (0xff26262b));
    g.fillRoundedRectangle (trackArea, corner);
    g.setColour (on ? colours::accent.brighter (0.3f) : colours::edge);
    g.drawRoundedRectangle (trackArea.reduced (0.4f), corner, 0.8f);
    // The thumb is 3 px smaller than the track height, leaving 1.5 px around it, and moves to the
    // right end when on.
    const float d = trackArea.getHeight() - 3.0f;
    const float cx = on ? trackArea.getRight() - 1.5f - d * 0.5f : trackArea.getX() + 1.5f + d * 0.5f;
    const auto thumb = juce::Rectangle<float> (d, d).withCentre ({ cx, trackArea.getCentreY() });
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillEllipse (thumb.translated (0.0f, 0.6f));
    g.setColour (on ? juce::Colours::white : juce::Colour (0xffb4b4bc));
    g.fillEllipse (thumb);
}

void drawSelectorKey (juce::Graphics& g, float w, float h, bool on)
{
    const auto body = juce::Rectangle<float> (w, h).reduced (1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), 4.0f);
    if (on)
    {
        g.setGradientFill (juce::ColourGradient (colours::accent.brighter (0.15f), 0.0f, body.getY(),
                                                 colours::accent.darker (0.35f), 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (colours::accent.brighter (0.6f));
        g.drawRoundedRectangle (body.reduced (0.5f), 4.0f, 1.0f);
    }
    else
    {
        // The off key uses the same body gradient and edge colour as drawLedButton, so both kinds
        // of key match when not lit.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34343a), 0.0f, body.getY(),
                                                 juce::Colour (0xff1e1e22), 0.0f, body.getBottom(), false));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (colours::edge);
        g.drawRoundedRectangle (body.reduced (0.5f), 4.0f, 1.0f);
    }
}

//==================================================================================================
void drawBackdrop (juce::Graphics& g, float w, float h)
{
    // The gradient runs from top to bottom over the full height.
    g.setGradientFill (juce::ColourGradient (colours::windowTop, 0.0f, 0.0f, colours::window, 0.0f, h, false));
    g.fillRect (juce::Rectangle<float> (w, h));
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shadow is the panel's shape shifted 1.5 px down, drawn before the panel so it shows only
    // along the bottom edge.
    g.fillRoundedRectangle (area.translated (0.0f, 1.5f), 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1f1f24), 0.0f, area.getY(),
                                             colours::panel, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (colours::panelEdge);
    g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);
}

void drawProductName (juce::Graphics& g, float x, float y, const juce::String& product, const juce::String& edition)
{
    const auto big = textFont (26.0f, 0.22f);
    g.setFont (big);
    g.setColour (colours::text);
    // drawSingleLineText takes y as the text's baseline, not its top.
    g.drawSingleLineText (product, juce::roundToInt (x), juce::roundToInt (y));
    const float width = big.getStringWidthFloat (product);
    g.setColour (colours::caption);
    g.setFont (textFont (13.0f, 0.3f));
    // The edition text starts 14 px after the product name's measured width, on the same baseline.
    g.drawSingleLineText (edition, juce::roundToInt (x + width + 14.0f), juce::roundToInt (y));
}

void drawDetentNumbers (juce::Graphics& g, juce::Rectangle<float> knobArea)
{
    // The numbers sit on a circle 8 px outside the knob's outer ring.
    const float radius = geometry::knobRadius (knobArea.getWidth(), knobArea.getHeight()) + 8.0f;
    for (int i = 0; i < 4; ++i)
    {
        // For example, frame 43 gives 43 / 128, about 0.336, so the number sits at about -44
        // degrees.
        const double position = double (geometry::detentFrames[i]) / geometry::smallKnobLastFrame;
        const auto at = knobArea.getCentre().getPointOnCircumference (radius, geometry::knobAngle (position));
        drawTextAt (g, juce::String (i + 1), juce::Rectangle<float> (12.0f, 12.0f).withCentre (at),
                    juce::Justification::centred, 10.0f, colours::text);
    }
}

void drawLevelScale (juce::Graphics& g, juce::Rectangle<float> column, bool labelsLeft, float (*proportionOfDb) (float),
                     const float* dbMarks, int numMarks)
{
    for (int i = 0; i < numMarks; ++i)
    {
        // proportionOfDb turns a mark into a 0-to-1 level, and columnY places that level inside
        // the column, measured from the column's top.
        const float y = column.getY() + geometry::columnY (proportionOfDb (dbMarks[i]), column.getHeight());
        // Ticks are 4 px wide. On the left they end 2 px before the column; on the right they
        // start 2 px after it.
        const float tickX = labelsLeft ? column.getX() - 6.0f : column.getRight() + 2.0f;
        g.setColour (colours::faint);
        g.fillRect (juce::Rectangle<float> (tickX, y - 0.5f, 4.0f, 1.0f));
        const auto label = labelsLeft ? juce::Rectangle<float> (tickX - 30.0f, y - 6.0f, 28.0f, 12.0f)
                                      : juce::Rectangle<float> (tickX + 6.0f, y - 6.0f, 28.0f, 12.0f);
        // Marks are rounded to whole dB for the label, and labels on the left are right-aligned so
        // they end near their ticks.
        drawTextAt (g, dbText (juce::roundToInt (dbMarks[i])), label,
                    labelsLeft ? juce::Justification::centredRight : juce::Justification::centredLeft, 8.5f, colours::caption);
    }
}

} // namespace kestrova::artwork
