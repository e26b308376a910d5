/*
 * Renders one frame of a planned resource into a transparent ARGB image at its pixel size, while
 * the drawing code works in shown units through a scaling transform. PictureRenderer::prepare
 * draws the pictures that print text (the VU face, the threshold scale and the background) once
 * and keeps them in a map keyed by the ResourceSet's address. render then hands those back, copies
 * the VU face and adds that frame's needle, or draws any other picture fresh from paths.
 * placeThresholdFader sets both the threshold scale's shown size here and where the preview puts
 * the fader.
 */
#include "tools/artwork/Pictures.h"

#include "tools/artwork/Backgrounds.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Geometry.h"

namespace kestrova::artwork
{

namespace
{
    namespace r1 = kestrova::receiver::layout;

    // The first-generation threshold fader's slider area (the framework's layout: full width,
    // 255 high below the thumb indent).
    const juce::Rectangle<int> thresholdSliderArea (0, r1::thresholdTrackTop, r1::thresholdFader.bounds.width, r1::thresholdFrameHeight);

    // The threshold scale's shown size is its placed rectangle, not the set's width and height, so
    // scaleToPixels maps that placed area onto the pixel grid; only the size matters, hence
    // withZeroOrigin.
    juce::Rectangle<float> shownArea (const ResourceSet& s)
    {
        if (s.picture == Picture::thresholdScale)
            return placeThresholdFader (thresholdSliderArea).scale.withZeroOrigin();
        return { float (s.width), float (s.height) };
    }

    juce::Image blankImage (const ResourceSet& s)
    {
        // The final true clears the image, so pixels a picture leaves unpainted stay transparent.
        return juce::Image (juce::Image::ARGB, pixelWidth (s), pixelHeight (s), true, juce::SoftwareImageType());
    }

    // A context drawing in shown pixels onto the picture's larger pixel grid.
    void scaleToPixels (juce::Graphics& g, const ResourceSet& s)
    {
        // With a set shown 40 wide whose pixelWidth is 80, the x scale is 2, so every drawing call
        // below can use shown coordinates.
        const auto shown = shownArea (s);
        g.addTransform (juce::AffineTransform::scale (float (pixelWidth (s)) / shown.getWidth(),
                                                      float (pixelHeight (s)) / shown.getHeight()));
    }

    void drawBackground (juce::Graphics& g, Bundle b)
    {
        switch (b)
        {
            case Bundle::receiverEdition: drawReceiverEditionBackground (g); break;
            case Bundle::sendEdition:     drawSendEditionBackground (g); break;
            case Bundle::receiver:        drawReceiverBackground (g); break;
            case Bundle::send:            drawSendBackground (g); break;
        }
    }

    // Only these three are drawn by prepare and served from its cache; every other picture is
    // drawn per frame by renderFresh.
    bool printsText (Picture p)
    {
        return p == Picture::vuFrame || p == Picture::thresholdScale || p == Picture::background;
    }
}

ThresholdFaderPlacement placeThresholdFader (juce::Rectangle<int> area)
{
    // e and h are the scale's and the frame's widths at 255 high, taken from their pixel aspect
    // ratios; in h, pixelScale cancels out. The scale's x is cx - e/2 - 2.5, truncated by int():
    // with cx 30 and e 20 that gives int(17.5) = 17, and its width is int(20 * 1.33) = 26.
    const int cx = area.getX() + area.getWidth() / 2;
    const int e = int (255.0f / float (detail::r1ScalePixelHeight) * float (detail::r1ScalePixelWidth));
    const int h = int (255.0f / float (r1::thresholdFrameHeight * pixelScale) * float (detail::r1ThresholdFrameWidth * pixelScale));
    ThresholdFaderPlacement p;
    p.scale = { float (int (double (cx - e / 2) - 2.5)), float (int (float (area.getY()) + 33.0f)),
                float (int (float (e) * 1.33f)), 186.0f };
    p.frame = { float (cx - h / 2), float (area.getY()), float (h), 255.0f };
    return p;
}

PictureRenderer::PictureRenderer (Bundle b) : bundle (b) {}

// Fills `prepared`, which render only reads, so this must finish before render is called from
// several threads.
void PictureRenderer::prepare()
{
    for (const auto& set : resourcesOf (bundle))
    {
        if (! printsText (set.picture))
            continue;
        auto image = blankImage (set);
        juce::Graphics g (image);
        scaleToPixels (g, set);
        const auto shown = shownArea (set);
        // The face is drawn without a needle; render adds the needle for each frame on a copy.
        if (set.picture == Picture::vuFrame)
            drawVuFace (g, shown.getWidth(), shown.getHeight());
        else if (set.picture == Picture::thresholdScale)
        {
            const auto placed = placeThresholdFader (thresholdSliderArea);
            // The last argument is the frame's centre measured from the scale's left edge, so the
            // scale's marks line up with the fader cap.
            drawThresholdScale (g, shown.getWidth(), shown.getHeight(), placed.frame.getCentreX() - placed.scale.getX());
        }
        else
            drawBackground (g, bundle);
        // Keyed by address, so render finds a cached picture only when it is handed the same
        // ResourceSet objects that resourcesOf returned here.
        prepared[&set] = image;
    }
}

juce::Image PictureRenderer::render (const ResourceSet& set, int frame) const
{
    const auto it = prepared.find (&set);
    // A set prepare did not store is drawn fresh for every frame.
    if (it == prepared.end())
        return renderFresh (set, frame);
    // The background and the threshold scale are the same picture for every frame, so the cached
    // image is returned as it is.
    if (set.picture != Picture::vuFrame)
        return it->second;
    // The needle goes onto a copy; drawing onto the cached face would leave one frame's needle in
    // every later frame.
    auto image = it->second.createCopy();
    juce::Graphics g (image);
    scaleToPixels (g, set);
    drawNeedle (g, float (set.width), float (set.height), frame);
    return image;
}

juce::Image PictureRenderer::renderFresh (const ResourceSet& set, int frame) const
{
    auto image = blankImage (set);
    juce::Graphics g (image);
    scaleToPixels (g, set);
    const float w = float (set.width), h = float (set.height);
    const juce::Rectangle<float> all (w, h);
    // A position of 1 puts the threshold cap at the top of its travel and 0 at the bottom (see 1.0
    // - position below).
    const double position = set.position (frame);

    switch (set.picture)
    {
        case Picture::knobFrame:
            drawKnob (g, w, h, position);
            break;
        case Picture::levelFrame:
            drawMeterWell (g, w, h);
            drawMeterSegments (g, w, h, position);
            break;
        case Picture::faderCapFrame:
        {
            const float y = geometry::columnY (position, h);
            drawFaderCap (g, { 1.0f, y - geometry::columnInset, w - 2.0f, 2.0f * geometry::columnInset });
            break;
        }
        case Picture::thresholdFrame:
        {
            // The cap travels over the scale, which starts 33 pixels below the frame's top.
            const float travelTop = float (r1::thresholdScaleTop) + geometry::thresholdScaleInset;
            const float travel = float (r1::thresholdScaleHeight) - 2.0f * geometry::thresholdScaleInset;
            // Position 1 gives y = travelTop and position 0 gives travelTop + travel; the 18-high
            // cap is centred on y.
            const float y = travelTop + float (1.0 - position) * travel;
            drawFaderCap (g, { 2.0f, y - 9.0f, w - 4.0f, 18.0f });
            break;
        }
        case Picture::buttonOn:    drawLedButton (g, all, colours::accent, true); break;
        case Picture::buttonOff:   drawLedButton (g, all, colours::accent, false); break;
        case Picture::syncJoined:
        case Picture::syncWaiting:
        case Picture::syncOff:
        {
            // The first-generation caption "PARAMS SYNC" overlaps the button's top.
            const auto area = bundle == Bundle::receiver ? all.withTrimmedTop (8.0f) : all;
            // The waiting state lights amber and the joined state green; the off state is drawn
            // unlit.
            drawLedButton (g, area, set.picture == Picture::syncWaiting ? colours::amber : colours::green,
                           set.picture != Picture::syncOff);
            break;
        }
        case Picture::switchOn:    drawSlideSwitch (g, w, h, true); break;
        case Picture::switchOff:   drawSlideSwitch (g, w, h, false); break;
        case Picture::selectorOn:  drawSelectorKey (g, w, h, true); break;
        case Picture::selectorOff: drawSelectorKey (g, w, h, false); break;
        // These are drawn by prepare; here they stay blank, which happens only when render runs
        // for a set prepare did not store.
        case Picture::vuFrame:
        case Picture::thresholdScale:
        case Picture::background:
            break;
    }
    return image;
}

} // namespace kestrova::artwork
