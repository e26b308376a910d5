/*
 * Fake resource lookup for drawing tests. Each request is counted per name, and the font name
 * returns a font file read from disk. Names marked missing return null, names marked undecodable
 * return bytes that are no image, and any other name returns a small solid PNG in a colour derived
 * from the name. Generated PNGs are cached for the life of the process, so returned pointers stay
 * valid; reset clears the marks and counts but not that cache.
 */
#include "tests/common_juce/gui/FakeResources.h"

#include <functional>

namespace kestrova::test
{
namespace
{
std::map<std::string, juce::MemoryBlock>& carried()
{
    static std::map<std::string, juce::MemoryBlock> blocks;
    return blocks;
}

juce::MemoryBlock solidPng (juce::Colour colour)
{
    // A 4x4 opaque image is enough for a stretched background to show a single colour everywhere.
    juce::Image image (juce::Image::ARGB, 4, 4, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

const juce::MemoryBlock& fontData()
{
    // Read once. An unreadable file leaves the block empty, which find treats as no font.
    static const juce::MemoryBlock data = [] {
        juce::MemoryBlock block;
        juce::File (KESTROVA_TEST_FONT_FILE).loadFileAsData (block);
        return block;
    }();
    return data;
}

const char* find (const char* name, int& size, bool withFont)
{
    const std::string key (name);
    ++FakeResources::lookups[key];
    // Zeroed first, so every null return leaves size at 0.
    size = 0;
    // The font name is checked before the missing and undecodable marks, so those marks never
    // apply to it.
    if (key == "MontserratRegular_ttf")
    {
        if (! withFont || fontData().isEmpty())
            return nullptr;
        size = static_cast<int> (fontData().getSize());
        return static_cast<const char*> (fontData().getData());
    }
    if (FakeResources::missing.count (key) != 0)
        return nullptr;
    if (FakeResources::undecodable.count (key) != 0)
    {
        // Static so the pointer outlives the call; the size includes the terminating zero.
        static const char garbage[] = "not a picture at all";
        size = static_cast<int> (sizeof (garbage));
        return garbage;
    }
    auto& blocks = carried();
    auto found = blocks.find (key);
    if (found == blocks.end())
        found = blocks.emplace (key, solidPng (FakeResources::colourFor (name))).first;
    size = static_cast<int> (found->second.getSize());
    return static_cast<const char*> (found->second.getData());
}
} // namespace

const char* FakeResources::lookup (const char* name, int& size) { return find (name, size, true); }
const char* FakeResources::lookupWithoutFont (const char* name, int& size) { return find (name, size, false); }

juce::Colour FakeResources::colourFor (const juce::String& name)
{
    // Channels kept away from black so that "drawn" and "not drawn" never look alike.
    const auto hash = std::hash<std::string> {}(name.toStdString());
    // Each channel is 48 plus a value from 0 to 199, so it stays between 48 and 247.
    const auto channel = [hash] (int shift) { return static_cast<juce::uint8> (48 + ((hash >> shift) % 200)); };
    return juce::Colour (channel (0), channel (8), channel (16));
}

bool FakeResources::fontFileExists() { return ! fontData().isEmpty(); }

void FakeResources::reset()
{
    missing.clear();
    undecodable.clear();
    lookups.clear();
}

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// True only when no pixel has any alpha.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace kestrova::test
