/*
 * Renders a level plot as a PNG, with a title strip, then one panel per series stacked from the
 * top, then a shared row of second labels. Each series looks up its track by name and measures it
 * in windows of windowMs. It may subtract another track's gain measure window by window. drawPanel
 * then draws the dB and time grids and the line into that panel's rectangle. The image is written
 * only after every series has found its tracks.
 */
#include "tools/host/LevelPlot.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrova::host
{
namespace
{
// Returns the first track with that name, or null when none has it; later tracks with the same
// name are never reached.
const RenderedTrack* findTrack (const std::vector<RenderedTrack>& tracks, const juce::String& name)
{
    for (auto& t : tracks)
        if (t.name == name)
            return &t;

    return nullptr;
}

// Any other name, including an empty or misspelt one, plots outputDb.
Measure measureFor (const juce::String& name)
{
    if (name == "inputDb")
        return Measure::inputDb;

    if (name == "gainDb")
        return Measure::gainDb;

    return Measure::outputDb;
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const PlotSeries& s,
                const std::vector<double>& values, double windowSeconds, double totalSeconds)
{
    const auto colour = juce::Colour::fromString (s.colour);
    g.setColour (juce::Colour (0xff1e2228));
    g.fillRect (area);

    // Inside a panel: a 22 px label strip on top, 52 px of dB labels on the left, and 6 px below
    // and 12 px to the right of the plot.
    auto label = area.removeFromTop (22.0f);
    auto axis = area.removeFromLeft (52.0f);
    area.removeFromBottom (6.0f);
    area.removeFromRight (12.0f);

    g.setColour (colour);
    g.setFont (15.0f);
    g.drawText (s.label, label.withTrimmedLeft (56.0f), juce::Justification::centredLeft);

    // Floored at 1e-6 so that equal minDb and maxDb do not divide by zero. yFor clamps before
    // mapping, so with minDb -60 and maxDb 0, -30 dB sits halfway up and -80 dB lies on the bottom
    // edge.
    const auto range = juce::jmax (1e-6, s.maxDb - s.minDb);
    auto yFor = [&] (double db) { return area.getBottom() - (float) ((juce::jlimit (s.minDb, s.maxDb, db) - s.minDb) / range) * area.getHeight(); };
    auto xFor = [&] (double seconds) { return area.getX() + (float) (seconds / totalSeconds) * area.getWidth(); };

    // dB grid every 10 dB (every 5 dB on short ranges) and a second grid on the time axis.
    const double step = range > 30.0 ? 10.0 : 5.0;
    g.setFont (12.0f);

    // Starts at the first multiple of the step not below minDb. minDb -45 and maxDb 0 give a range
    // of 45, a step of 10 and lines at -40 up to 0. The 1e-9 lets maxDb itself get a line despite
    // rounding.
    for (double db = std::ceil (s.minDb / step) * step; db <= s.maxDb + 1e-9; db += step)
    {
        g.setColour (juce::Colour (0xff3a4048));
        g.drawHorizontalLine ((int) yFor (db), area.getX(), area.getRight());
        g.setColour (juce::Colour (0xffa0a8b0));
        g.drawText (juce::String ((int) db) + " dB", axis.withY (yFor (db) - 7.0f).withHeight (14.0f).reduced (2.0f, 0.0f),
                    juce::Justification::centredRight);
    }

    // Draws one line per whole second, up to the floor of the length.
    for (int sec = 0; sec <= (int) totalSeconds; ++sec)
    {
        g.setColour (juce::Colour (0xff30353c));
        g.drawVerticalLine ((int) xFor (sec), area.getY(), area.getBottom());
    }

    juce::Path path;

    for (size_t i = 0; i < values.size(); ++i)
    {
        // Point i is placed at the start time of window i.
        const auto p = juce::Point<float> (xFor ((double) i * windowSeconds), yFor (values[i]));
        i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.8f));
}
} // namespace

juce::Result drawLevelPlot (const PlotSpec& spec, const std::vector<RenderedTrack>& tracks, double sampleRate)
{
    if (spec.series.empty())
        return juce::Result::fail ("the plot has no series");

    // The window length in samples is at least one: 50 ms at 48000 Hz gives 2400 samples, or 0.05
    // s.
    const int window = juce::jmax (1, (int) std::lround (spec.windowMs * 0.001 * sampleRate));
    const double windowSeconds = window / sampleRate;
    const int width = 1400, panelHeight = 220, titleHeight = 40, timeAxisHeight = 28;
    // Two series give 40 + 2 * 220 + 28 = 508 px.
    const int height = titleHeight + panelHeight * (int) spec.series.size() + timeAxisHeight;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff14171b));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawText (spec.title, 16, 0, width - 32, titleHeight, juce::Justification::centredLeft);

    double totalSeconds = 0.0;

    for (size_t i = 0; i < spec.series.size(); ++i)
    {
        const auto& s = spec.series[i];
        const auto* track = findTrack (tracks, s.track);

        // The first missing track stops the whole plot, and no file is written.
        if (track == nullptr)
            return juce::Result::fail ("plot series \"" + s.label + "\" names no rendered track \"" + s.track + "\"");

        auto values = measureWindows (*track, measureFor (s.measure), window);

        if (s.minus.isNotEmpty())
        {
            const auto* other = findTrack (tracks, s.minus);

            if (other == nullptr)
                return juce::Result::fail ("plot series \"" + s.label + "\" subtracts unknown track \"" + s.minus + "\"");

            const auto base = measureWindows (*other, Measure::gainDb, window);

            // Subtracts only over the shorter of the two lists; values past the other track's
            // length stay as measured.
            for (size_t k = 0; k < values.size() && k < base.size(); ++k)
                values[k] -= base[k];
        }

        // Each series overwrites this, so the second labels below follow the last series' track.
        totalSeconds = track->input->getNumSamples() / sampleRate;
        const auto area = juce::Rectangle<int> (8, titleHeight + (int) i * panelHeight, width - 16, panelHeight - 8).toFloat();
        drawPanel (g, area, s, values, windowSeconds, totalSeconds);
    }

    g.setColour (juce::Colour (0xffa0a8b0));
    g.setFont (12.0f);

    for (int sec = 0; sec <= (int) totalSeconds; ++sec)
    {
        // Matches xFor in the panels: an 8 px margin plus the 52 px axis, over 1400 - 16 - 52 - 12
        // = 1320 px of plot width.
        const float x = 8.0f + 52.0f + (float) (sec / totalSeconds) * (float) (width - 16 - 52 - 12);
        g.drawText (juce::String (sec) + " s", (int) x - 20, height - timeAxisHeight, 40, timeAxisHeight, juce::Justification::centred);
    }

    // Creates the directory if needed and removes any old file, since FileOutputStream appends to
    // an existing file.
    spec.file.getParentDirectory().createDirectory();
    spec.file.deleteFile();
    juce::FileOutputStream out (spec.file);
    juce::PNGImageFormat png;

    if (out.failedToOpen() || ! png.writeImageToStream (image, out))
        return juce::Result::fail ("cannot write " + spec.file.getFullPathName());

    return juce::Result::ok();
}
} // namespace kestrova::host
