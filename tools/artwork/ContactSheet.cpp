/*
 * Builds one tall RGB page per bundle: a title, the window preview, then a block per resource set
 * with its caption line and either the single picture or a grid of numbered frame thumbnails. The
 * page height is summed in advance from the same per-entry heights the drawing loop later steps
 * by, so heightOf, the preview offsets and the loop must change together. Thumbnails come from
 * makeThumbnail: single pictures at their shown size, and frames fitted into square cells.
 */
#include "tools/artwork/ContactSheet.h"

#include "tools/artwork/Drawing.h"

namespace kestrova::artwork
{

namespace
{
    constexpr int sheetWidth = 1400;
    constexpr int margin = 24;
    constexpr int cell = 60;          // frame thumbnails fit in cell x cell
    constexpr int numberHeight = 12;  // frame number under each thumbnail
    constexpr int headerHeight = 26;

    // With a 1400 px sheet and 24 px margins this gives (1400 - 48) / 64 = 21 cells per row, each
    // cell plus a 4 px gap.
    int cellsPerRow() { return (sheetWidth - 2 * margin) / (cell + 4); }

    // A frame set's row count is rounded up. For example, 86 frames give (86 + 20) / 21 = 5 rows,
    // so the height is 26 + 5 * 78 + 10 = 426 px.
    int heightOf (const SheetEntry& e)
    {
        if (e.set->digits == 0)
            return headerHeight + e.thumbnails.front().getHeight() + 16;
        const int rows = (int (e.thumbnails.size()) + cellsPerRow() - 1) / cellsPerRow();
        return headerHeight + rows * (cell + numberHeight + 6) + 10;
    }

    juce::String describe (const ResourceSet& s)
    {
        // A frame set is named by its first and last resource names joined by " .. ". A single
        // picture gives only its one name.
        juce::String name = s.digits == 0 ? juce::String (s.resourceName (0))
                                          : juce::String (s.resourceName (0)) + " .. " + juce::String (s.resourceName (s.count - 1));
        name << "    " << s.count << (s.count == 1 ? " picture, " : " frames, ")
             << pixelWidth (s) << " x " << pixelHeight (s) << " px";
        return name;
    }
}

juce::Image makeThumbnail (const ResourceSet& set, const juce::Image& picture)
{
    // A single picture is shrunk from its pixel size to its shown size by dividing by pixelScale.
    // jmax keeps each side at least 1 px.
    if (set.digits == 0)
        return picture.rescaled (juce::jmax (1, pixelWidth (set) / pixelScale), juce::jmax (1, pixelHeight (set) / pixelScale),
                                 juce::Graphics::highResamplingQuality);
    // The smaller ratio makes the longer side exactly 60 px. For example, 120x80 gives scale 0.5
    // and a 60x40 thumbnail. Small frames are scaled up the same way, so 30x30 becomes 60x60.
    const float scale = juce::jmin (float (cell) / float (picture.getWidth()), float (cell) / float (picture.getHeight()));
    return picture.rescaled (juce::jmax (1, juce::roundToInt (float (picture.getWidth()) * scale)),
                             juce::jmax (1, juce::roundToInt (float (picture.getHeight()) * scale)),
                             juce::Graphics::highResamplingQuality);
}

juce::Image drawContactSheet (const char* bundleName, const juce::Image& preview, const std::vector<SheetEntry>& entries)
{
    // This must match the start of y below: a 40 px title row, the preview, then a 30 px gap.
    int height = margin + 40 + preview.getHeight() + 30;
    for (const auto& e : entries)
        height += heightOf (e);
    height += margin;

    juce::Image sheet (juce::Image::RGB, sheetWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff0b0b0d));
    drawTextAt (g, juce::String ("Artwork of ") + bundleName, { float (margin), float (margin), 800.0f, 28.0f },
                juce::Justification::centredLeft, 20.0f, colours::text);

    g.drawImageAt (preview, margin, margin + 40);
    int y = margin + 40 + preview.getHeight() + 30;
    for (const auto& e : entries)
    {
        drawTextAt (g, describe (*e.set), { float (margin), float (y), float (sheetWidth - 2 * margin), 18.0f },
                    juce::Justification::centredLeft, 13.0f, colours::caption);
        int top = y + headerHeight;
        if (e.set->digits == 0)
        {
            const auto& t = e.thumbnails.front();
            g.setColour (juce::Colour (0xff26262a));
            g.fillRect (margin - 2, top - 2, t.getWidth() + 4, t.getHeight() + 4);
            g.drawImageAt (t, margin, top);
        }
        else
        {
            for (size_t i = 0; i < e.thumbnails.size(); ++i)
            {
                // For example, index 25 falls in column 4 of row 1.
                const int col = int (i) % cellsPerRow(), row = int (i) / cellsPerRow();
                const int x = margin + col * (cell + 4);
                const int cy = top + row * (cell + numberHeight + 6);
                g.setColour (juce::Colour (0xff26262a));
                g.fillRect (x, cy, cell, cell);
                const auto& t = e.thumbnails[i];
                // The thumbnail is centred in its cell, so frames with uneven sides leave equal
                // bands on both sides.
                g.drawImageAt (t, x + (cell - t.getWidth()) / 2, cy + (cell - t.getHeight()) / 2);
                drawTextAt (g, juce::String (int (i)), { float (x), float (cy + cell), float (cell), float (numberHeight) },
                            juce::Justification::centred, 9.0f, colours::faint);
            }
        }
        // Stepping by heightOf keeps the drawing inside the height computed before the image was
        // made.
        y += heightOf (e);
    }
    return sheet;
}

} // namespace kestrova::artwork
