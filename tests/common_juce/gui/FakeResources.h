#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <set>
#include <string>

namespace kestrova::test
{
// Resource lookups for tests: every name is "carried" as a small PNG of one colour of its own, so a
// pixel tells which resource was drawn. Names can be made missing or undecodable, and every lookup
// is counted.
struct FakeResources
{
    // Serves "MontserratRegular_ttf" from the committed font file.
    static const char* lookup (const char* name, int& size);
    // The same pictures, without the font.
    static const char* lookupWithoutFont (const char* name, int& size);

    static juce::Colour colourFor (const juce::String& name);
    static bool fontFileExists();
    static void reset();

    static inline std::set<std::string> missing;
    static inline std::set<std::string> undecodable;
    static inline std::map<std::string, int> lookups;
};

// The colour drawn at (x, y), or transparent black when nothing was drawn there.
juce::Colour pixel (const juce::Image& image, int x, int y);
bool isBlank (const juce::Image& image);
} // namespace kestrova::test
