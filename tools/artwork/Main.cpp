// kestrova_artwork BUNDLE FONT_FILE OUTPUT_FOLDER CONTACT_SHEET
//
// Draws every picture the bundle (receiver_edition, send_edition, receiver or send) embeds into
// OUTPUT_FOLDER, at twice the size it is shown at, and a labelled contact sheet of all of them;
// beside the sheet, BUNDLE-preview.png shows the whole window composed from them.
// Every word is printed in the typeface of FONT_FILE.

#include "tools/artwork/ArtworkPlan.h"
#include "tools/artwork/ContactSheet.h"
#include "tools/artwork/Drawing.h"
#include "tools/artwork/Pictures.h"
#include "tools/artwork/Preview.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace
{
using namespace kestrova::artwork;

std::optional<Bundle> bundleNamed (const juce::String& name)
{
    for (auto b : allBundles)
        if (name == folderOf (b))
            return b;
    return std::nullopt;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream data;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, data))
        return false;
    // Unchanged pictures keep their time stamp, so nothing downstream rebuilds for them.
    if (file.existsAsFile() && file.getSize() == juce::int64 (data.getDataSize()))
    {
        juce::MemoryBlock old;
        if (file.loadFileAsData (old) && old == data.getMemoryBlock())
            return true;
    }
    return file.replaceWithData (data.getData(), data.getDataSize());
}

struct Job
{
    const ResourceSet* set;
    int frame;
    size_t entry;
};
}

int main (int argc, char* argv[])
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: kestrova_artwork BUNDLE FONT_FILE OUTPUT_FOLDER CONTACT_SHEET\n");
        return 2;
    }
    const auto bundle = bundleNamed (argv[1]);
    if (! bundle)
    {
        std::fprintf (stderr, "kestrova_artwork: unknown bundle %s\n", argv[1]);
        return 2;
    }

    juce::MemoryBlock fontData;
    if (! juce::File (juce::String::fromUTF8 (argv[2])).loadFileAsData (fontData))
    {
        std::fprintf (stderr, "kestrova_artwork: cannot read %s\n", argv[2]);
        return 1;
    }
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::fprintf (stderr, "kestrova_artwork: %s is no typeface\n", argv[2]);
        return 1;
    }
    setTypeface (typeface);

    const juce::File out (juce::String::fromUTF8 (argv[3]));
    if (! out.createDirectory())
    {
        std::fprintf (stderr, "kestrova_artwork: cannot create %s\n", argv[3]);
        return 1;
    }

    PictureRenderer renderer (*bundle);
    renderer.prepare();

    std::vector<SheetEntry> sheet;
    std::vector<Job> jobs;
    for (const auto& set : resourcesOf (*bundle))
    {
        sheet.push_back ({ &set, std::vector<juce::Image> (size_t (set.count)) });
        for (int frame = 0; frame < set.count; ++frame)
            jobs.push_back ({ &set, frame, sheet.size() - 1 });
    }

    // Frames draw no text, so they can be drawn and compressed on several threads.
    std::atomic<size_t> next { 0 };
    std::atomic<bool> failed { false };
    auto work = [&]
    {
        for (size_t i = next++; i < jobs.size(); i = next++)
        {
            const auto& job = jobs[i];
            const auto image = renderer.render (*job.set, job.frame);
            if (! writePng (image, out.getChildFile (job.set->fileName (job.frame))))
                failed = true;
            sheet[job.entry].thumbnails[size_t (job.frame)] = makeThumbnail (*job.set, image);
        }
    };
    const unsigned numThreads = std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < numThreads; ++t)
        threads.emplace_back (work);
    work();
    for (auto& t : threads)
        t.join();

    if (failed)
    {
        std::fprintf (stderr, "kestrova_artwork: cannot write the pictures into %s\n", argv[3]);
        return 1;
    }
    const juce::File sheetFile (juce::String::fromUTF8 (argv[4]));
    const auto preview = drawEditorPreview (*bundle, renderer);
    if (! writePng (drawContactSheet (folderOf (*bundle), preview, sheet), sheetFile)
        || ! writePng (preview, sheetFile.getSiblingFile (juce::String (folderOf (*bundle)) + "-preview.png")))
    {
        std::fprintf (stderr, "kestrova_artwork: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
