/*
 * Composes the whole editor window into one image: the background stretched to the editor's size,
 * then each control's picture drawn at its layout bounds, with text boxes, combo boxes and labels
 * painted directly. Composer finds each picture by its stem among the bundle's resources and gets
 * frames from the shared PictureRenderer, so prepare must have run for the text-bearing pictures
 * to appear. drawEditorPreview sizes the image from the bundle's last resource and calls one
 * compose function per bundle. In each compose function, drawing order is layering order: the
 * background comes first and later calls paint over earlier ones.
 */
#include "tools/artwork/Preview.h"

#include "tools/artwork/Drawing.h"

#include <string_view>

namespace kestrova::artwork
{

namespace
{
    using kestrova::layout::Bounds;
    using kestrova::layout::ComponentPlace;

    // Converts a layout Bounds to a float rectangle of the same position and size.
    juce::Rectangle<float> rectOf (Bounds b) { return { float (b.x), float (b.y), float (b.width), float (b.height) }; }

    // Composes pictures the way the bundle's look-and-feel and editor place them.
    class Composer
    {
    public:
        Composer (Bundle b, const PictureRenderer& r, juce::Graphics& context) : bundle (b), renderer (r), g (context) {}

        // Linear search by stem. A stem the bundle does not plan throws instead of drawing
        // nothing, so a misspelt stem stops the whole preview.
        const ResourceSet& set (const char* stem) const
        {
            for (const auto& s : resourcesOf (bundle))
                if (std::string_view (s.stem) == stem)
                    return s;
            throw std::runtime_error (std::string ("no picture ") + stem);
        }

        // Scales the frame to fill the area exactly and ignores its aspect ratio.
        void stretched (const char* stem, int frame, juce::Rectangle<float> area)
        {
            g.drawImage (renderer.render (set (stem), frame), area, juce::RectanglePlacement::stretchToFit);
        }

        // Always frame 0, scaled to fit inside the area with its aspect kept and centred in it.
        void fitted (const char* stem, juce::Rectangle<float> area)
        {
            g.drawImage (renderer.render (set (stem), 0), area, juce::RectanglePlacement::centred);
        }

        // The picture fills the layout's rotary area and the value box sits under it, as textBox
        // places it.
        void knob (const char* stem, int frame, const ComponentPlace& p, const juce::String& value)
        {
            stretched (stem, frame, rectOf (kestrova::layout::rotaryArea (p)));
            textBox (p, value);
        }

        // The box sits centred horizontally against the bounds' bottom edge. Its width is
        // textBoxWidth capped at the bounds' width plus 20: a textBoxWidth of 80 with bounds 50
        // wide gives a box 70 wide.
        void textBox (const ComponentPlace& p, const juce::String& value)
        {
            const auto b = rectOf (p.bounds);
            const float w = float (juce::jmin (p.textBoxWidth, p.bounds.width + 20));
            const auto box = juce::Rectangle<float> (w, float (p.textBoxHeight)).withCentre ({ b.getCentreX(), b.getBottom() - float (p.textBoxHeight) * 0.5f });
            g.setColour (colours::surface);
            g.fillRect (box);
            drawTextAt (g, value, box, juce::Justification::centred, 12.0f, colours::text);
        }

        // With an arrow, a dark strip on the right holds a downward triangle 8 wide and 5 high,
        // and the text is centred in what is left.
        void combo (const ComponentPlace& p, const juce::String& text, bool arrow)
        {
            const auto b = rectOf (p.bounds);
            g.setColour (colours::surface);
            g.fillRect (b);
            auto textArea = b;
            if (arrow)
            {
                // Integer division before the cap: a combo 100 wide gets a strip 20 wide, one 200
                // wide gets 28.
                const float a = float (juce::jmin (p.bounds.width / 5, 28));
                g.setColour (juce::Colour (0xff242424));
                g.fillRect (b.withTrimmedLeft (b.getWidth() - a));
                juce::Path t;
                const float cx = b.getRight() - a * 0.5f, cy = b.getCentreY();
                t.addTriangle (cx - 4, cy - 2.5f, cx + 4, cy - 2.5f, cx, cy + 2.5f);
                g.setColour (juce::Colours::white);
                g.fillPath (t);
                textArea = b.withTrimmedRight (a);
            }
            drawTextAt (g, text, textArea, juce::Justification::centred, 12.0f, colours::text);
        }

        // Labels are centred in their bounds at 12 points, white unless a colour is given.
        void label (const ComponentPlace& p, const juce::String& text, juce::Colour colour = juce::Colours::white)
        {
            drawTextAt (g, text, rectOf (p.bounds), juce::Justification::centred, 12.0f, colour);
        }

        // Draws four columns numbered 1 to 4, each with the on picture when its index equals `lit`
        // and the off picture otherwise; a `lit` outside 0..3 leaves all four off.
        void selector (const ComponentPlace& p, const char* onStem, const char* offStem, int lit)
        {
            for (int i = 0; i < 4; ++i)
            {
                const auto column = kestrova::layout::selectorColumn (p.bounds.width, p.bounds.height, 4, i);
                // selectorColumn gives bounds relative to the selector; this moves them into
                // editor coordinates.
                const auto inEditor = [&p] (Bounds b) { return rectOf ({ p.bounds.x + b.x, p.bounds.y + b.y, b.width, b.height }); };
                drawTextAt (g, juce::String (i + 1), inEditor (column.label), juce::Justification::centred, 12.0f, juce::Colours::white);
                fitted (i == lit ? onStem : offStem, inEditor (column.button));
            }
        }

        // Gives a compose function direct access to the context for shapes no Composer method
        // draws.
        juce::Graphics& graphics() { return g; }

    private:
        Bundle bundle;
        const PictureRenderer& renderer;
        juce::Graphics& g;
    };

    void composeReceiverEdition (Composer& c)
    {
        namespace l = kestrova::receiver_edition::layout;
        // The frame numbers passed below choose the position each knob, meter and fader shows; the
        // strings are the values printed in their boxes.
        c.stretched ("kestrovaBGv2", 0, { 0, 0, float (l::editorWidth), float (l::editorHeight) });
        c.fitted ("SyncButtonON", rectOf (l::syncButton.bounds));
        c.fitted ("ButtonOFF", rectOf (l::bypassButton.bounds));
        c.knob ("smallKnob_", 43, l::receiverKnob, "Recv  2");
        c.stretched ("GATE_", 88, rectOf (l::sidechainMeter.bounds));
        // The fader cap fills the fader's column; its value box is drawn separately just below.
        c.stretched ("GATE_knob_", 30, rectOf (kestrova::layout::faderColumn (l::thresholdFader, kestrova::layout::editionFaderColumnWidth)));
        c.textBox (l::thresholdFader, "-35 dB");
        c.knob ("smallKnob_", 30, l::attackKnob, "70 ms");
        c.knob ("smallKnob_", 70, l::releaseKnob, "400 ms");
        c.combo (l::presetMenu, "MENU", true);
        c.stretched ("vu_", 50, rectOf (l::vuMeter.bounds));
        c.fitted ("SwitchOFF", rectOf (l::meterSwitch.bounds));
        c.knob ("mediumKnob_", 64, l::amountKnob, "12.0 dB");
        c.combo (l::lookaheadSelector, "100 ms*", false);
        c.fitted ("ButtonON", rectOf (l::carveButton.bounds));
        c.knob ("smallKnob_", 80, l::carveFreqKnob, "2000 Hz");
        c.knob ("smallKnob_", 60, l::carveDepthKnob, "12.0 dB");
        c.knob ("smallKnob_", 40, l::carveWidthKnob, "0.70");
        c.label (l::versionLabel, "version X-3.1.0");
        c.label (l::updateLink, "update available", colours::green);
        c.label (l::manualLink, "Manual");
    }

    void composeSendEdition (Composer& c)
    {
        namespace l = kestrova::send_edition::layout;
        // The send edition uses its own background picture; the controls follow in the same
        // layering order.
        c.stretched ("sendbackgroundtwo", 0, { 0, 0, float (l::editorWidth), float (l::editorHeight) });
        c.fitted ("ButtonON", rectOf (l::compButton.bounds));
        c.knob ("mediumKnob_", 51, l::compThresholdKnob, "40");
        c.fitted ("SwitchOFF", rectOf (l::compLimitSwitch.bounds));
        c.combo (l::presetMenu, "MENU", true);
        c.stretched ("vu_", 70, rectOf (l::vuMeter.bounds));
        c.knob ("mediumKnob_", 80, l::compMakeupKnob, "3.0 dB");
        c.fitted ("ButtonON", rectOf (l::eqButton.bounds));
        c.fitted ("SwitchONTWO", rectOf (l::directionSwitch.bounds));
        c.knob ("smallKnob_", 74, l::lowShelfGainKnob, "2.0 dB");
        c.knob ("smallKnob_", 50, l::peakGainKnob, "-3.0 dB");
        c.knob ("smallKnob_", 64, l::highShelfGainKnob, "0.0 dB");
        c.knob ("smallKnob_", 30, l::lowShelfFreqKnob, "120 Hz");
        c.knob ("smallKnob_", 70, l::peakFreqKnob, "2500 Hz");
        c.knob ("smallKnob_", 40, l::peakQKnob, "1.0");
        c.knob ("smallKnob_", 96, l::highShelfFreqKnob, "8000 Hz");
        c.fitted ("ButtonOFF", rectOf (l::preProcessButton.bounds));
        c.fitted ("ButtonOFF", rectOf (l::sendBypassButton.bounds));
        c.knob ("smallKnob_", 19, l::busKnob, "Bus 1");
        c.stretched ("GATE_", 100, rectOf (l::inputMeter.bounds));
        c.stretched ("GATE_knob_", 43, rectOf (kestrova::layout::faderColumn (l::gateFader, kestrova::layout::editionFaderColumnWidth)));
        c.textBox (l::gateFader, "-40 dB");
        c.label (l::versionLabel, "version X-3.1.0");
        c.label (l::manualLink, "Manual");
    }

    void composeReceiver (Composer& c)
    {
        namespace l = kestrova::receiver::layout;
        auto& g = c.graphics();
        c.stretched ("kestrovaBGv2", 0, { 0, 0, float (l::editorWidth), float (l::editorHeight) });
        // Lights the second of the four receiver buttons (index 1).
        c.selector (l::receiverSelector, "recButtonOn", "recButtonOff", 1);
        c.combo (l::presetMenu, "Select Preset", false);
        g.setColour (juce::Colour (0xff2a2a2a));
        g.fillRect (rectOf (l::saveButton.bounds));
        c.label (l::saveButton, "Save");
        c.knob ("attack_", 40, l::attackKnob, "70");
        c.knob ("release_", 60, l::releaseKnob, "400");
        c.knob ("amount_", 140, l::amountKnob, "12.0 dB");
        // Each caption prints the text stored in its own layout entry.
        for (const auto* p : { &l::attackCaption, &l::releaseCaption, &l::thresholdCaption, &l::amountCaption, &l::syncCaption, &l::lookaheadCaption })
            c.label (*p, p->text);

        // The same area as thresholdSliderArea in Pictures.cpp, moved to the fader's position in
        // the editor, so the placement matches the one the prepared scale was drawn for.
        const auto placed = placeThresholdFader ({ l::thresholdFader.bounds.x, l::thresholdFader.bounds.y + l::thresholdTrackTop,
                                                   l::thresholdFader.bounds.width, l::thresholdFrameHeight });
        // The scale is drawn first and the cap after, so the cap lies over the scale.
        c.stretched ("threshold_scale", 0, placed.scale);
        c.stretched ("threshold_", 40, placed.frame);
        c.textBox (l::thresholdFader, "-35 dB");

        c.stretched ("vu_", 45, rectOf (l::vuMeter.bounds));
        const auto bypass = rectOf (l::bypassButton.bounds);
        // The switch picture fills the bypass bounds minus their bottom 20 pixels, and the BYPASS
        // caption is printed in that bottom strip.
        c.fitted ("switchButtonOff", bypass.withHeight (bypass.getHeight() - 20.0f));
        drawTextAt (g, "BYPASS", bypass.withTrimmedTop (bypass.getHeight() - 20.0f), juce::Justification::centred, 12.0f, juce::Colours::white);
        c.fitted ("SyncButtonACT", rectOf (l::syncButton.bounds));
        c.combo (l::lookaheadSelector, "100 ms*", false);
        c.label (l::versionLabel, "version 3.1.0");
        c.label (l::updateLink, "update available", colours::green);
        c.label (l::manualLink, "Manual");
    }

    void composeSend (Composer& c)
    {
        namespace l = kestrova::send::layout;
        c.stretched ("kestrovaSendBGv2", 0, { 0, 0, float (l::editorWidth), float (l::editorHeight) });
        // Lights the first of the four send buttons (index 0).
        c.selector (l::sendSelector, "sendButtonOnv2", "sendButtonOffv2", 0);
        c.stretched ("GATE_", 90, rectOf (l::inputMeter.bounds));
        c.stretched ("GATE_knob_", 43, rectOf (kestrova::layout::faderColumn (l::gateSlider, kestrova::layout::sendFaderColumnWidth)));
        c.textBox (l::gateSlider, "-40 dB");
        c.label (l::gateLabel, "GATE");
        c.label (l::versionLabel, "version 3.1.0");
    }
}

juce::Image drawEditorPreview (Bundle bundle, const PictureRenderer& renderer)
{
    // Takes the bundle's last resource as the background and sizes the RGB (no alpha) image from
    // it.
    const auto& background = resourcesOf (bundle).back();
    juce::Image image (juce::Image::RGB, background.width, background.height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    Composer c (bundle, renderer, g);
    // Each bundle has its own compose function; the Composer is shared by all four.
    switch (bundle)
    {
        case Bundle::receiverEdition: composeReceiverEdition (c); break;
        case Bundle::sendEdition:     composeSendEdition (c); break;
        case Bundle::receiver:        composeReceiver (c); break;
        case Bundle::send:            composeSend (c); break;
    }
    return image;
}

} // namespace kestrova::artwork
