#pragma once

#include <juce_graphics/juce_graphics.h>

// The generator's drawing routines, each named for what it draws. They draw in shown (editor)
// pixels; the caller scales the context to the picture's pixel density.

namespace kestrova::artwork
{

namespace colours
{
    inline const juce::Colour window { 0xff111114 };
    inline const juce::Colour windowTop { 0xff19191d };
    inline const juce::Colour panel { 0xff1b1b1f };
    inline const juce::Colour panelEdge { 0xff2b2b31 };
    inline const juce::Colour surface { 0xff1a1a1a };   // combo boxes and text boxes
    inline const juce::Colour vuBack { 0xff353335 };
    inline const juce::Colour well { 0xff0f0f11 };
    inline const juce::Colour bodyLight { 0xff3c3c43 };
    inline const juce::Colour bodyDark { 0xff1f1f24 };
    inline const juce::Colour edge { 0xff45454d };
    inline const juce::Colour track { 0xff2a2a30 };
    inline const juce::Colour accent { 0xff4cb6ff };    // every value: arcs, needle, meter fill, lit keys
    inline const juce::Colour green { 0xff7ee0a1 };     // joined, all good
    inline const juce::Colour amber { 0xffffb52e };     // waiting, needs attention
    inline const juce::Colour text { 0xffe8e8ec };
    inline const juce::Colour caption { 0xffb2b2bc };
    inline const juce::Colour faint { 0xff6c6c76 };
    inline const juce::Colour pointer { 0xfff2f2f4 };
    inline const juce::Colour unlit { 0xff3a3a41 };
}

// Every printed word is Montserrat, loaded once from the font file.
void setTypeface (juce::Typeface::Ptr typeface);
juce::Font textFont (float height, float letterSpacing = 0.0f);

// Text
juce::String dbText (int db);
void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float top,
                  float height = 10.0f, juce::Colour colour = colours::caption);
void drawTextAt (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification j,
                 float height, juce::Colour colour, float letterSpacing = 0.0f);

// Knobs
void drawKnobTrack (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness);
void drawValueArc (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness, double position);
void drawKnobFace (juce::Graphics& g, juce::Point<float> centre, float radius);
void drawPointer (juce::Graphics& g, juce::Point<float> centre, float faceRadius, double position);
void drawKnob (juce::Graphics& g, float w, float h, double position);

// Needle meter
void drawVuFace (juce::Graphics& g, float w, float h);
void drawNeedle (juce::Graphics& g, float w, float h, int frame);

// Bar meter and fader caps
void drawMeterWell (juce::Graphics& g, float w, float h);
void drawMeterSegments (juce::Graphics& g, float w, float h, double proportion);
void drawFaderCap (juce::Graphics& g, juce::Rectangle<float> cap);
void drawThresholdScale (juce::Graphics& g, float w, float h, float grooveX);

// Buttons and switches
void drawLedButton (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour led, bool lit);
void drawSlideSwitch (juce::Graphics& g, float w, float h, bool on);
void drawSelectorKey (juce::Graphics& g, float w, float h, bool on);

// Backgrounds
void drawBackdrop (juce::Graphics& g, float w, float h);
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area);
void drawProductName (juce::Graphics& g, float x, float y, const juce::String& product, const juce::String& edition);
void drawDetentNumbers (juce::Graphics& g, juce::Rectangle<float> knobArea);
void drawLevelScale (juce::Graphics& g, juce::Rectangle<float> column, bool labelsLeft, float (*proportionOfDb) (float),
                     const float* dbMarks, int numMarks);

} // namespace kestrova::artwork
