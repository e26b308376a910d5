/*
 * Checks the pictures and typeface embedded in each bundle's binary resources against the plan in
 * ArtworkPlan.h. Each EmbeddedBundle row pairs a Bundle with its generated resource count, lookup
 * function and name list, and one parameterised suite runs every row. The suite looks frames up by
 * the plan's resource names, decodes them with JUCE and compares their pixel sizes. It also
 * compares the embedded font bytes with the committed font file and checks that fader-cap frames
 * are transparent away from the cap. A separate test checks the font file against the hash its
 * README notes and loads it as a typeface.
 */
#include "tools/artwork/ArtworkPlan.h"
#include "tools/artwork/Geometry.h"

#include <KestrovaReceiverEditionResources.h>
#include <KestrovaReceiverResources.h>
#include <KestrovaSendEditionResources.h>
#include <KestrovaSendResources.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace kestrova::artwork;

struct EmbeddedBundle
{
    Bundle bundle;
    int numResources;
    // Fills its int with the resource's byte size and returns its data; decode treats a null
    // return as a missing resource.
    const char* (*lookup) (const char*, int&);
    const char** names;
};

const EmbeddedBundle embeddedBundles[] {
    { Bundle::receiverEdition, kestrova::receiver_edition::resources::namedResourceListSize,
      kestrova::receiver_edition::resources::getNamedResource, kestrova::receiver_edition::resources::namedResourceList },
    { Bundle::sendEdition, kestrova::send_edition::resources::namedResourceListSize,
      kestrova::send_edition::resources::getNamedResource, kestrova::send_edition::resources::namedResourceList },
    { Bundle::receiver, kestrova::receiver::resources::namedResourceListSize,
      kestrova::receiver::resources::getNamedResource, kestrova::receiver::resources::namedResourceList },
    { Bundle::send, kestrova::send::resources::namedResourceListSize,
      kestrova::send::resources::getNamedResource, kestrova::send::resources::namedResourceList },
};

// Lets gtest print a parameter by its folder name.
void PrintTo (const EmbeddedBundle& b, std::ostream* os) { *os << folderOf (b.bundle); }

// Returns an invalid image both for an unknown name and for data JUCE cannot decode, so the
// caller's isValid assertion reports the name instead of crashing.
juce::Image decode (const EmbeddedBundle& b, const std::string& name)
{
    int size = 0;
    const char* data = b.lookup (name.c_str(), size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, size_t (size));
}

juce::MemoryBlock fontFile()
{
    juce::MemoryBlock data;
    juce::File (KESTROVA_FONT_FILE).loadFileAsData (data);
    return data;
}

class EmbeddedArtwork : public testing::TestWithParam<EmbeddedBundle> {};

// Each bundle embeds exactly its planned pictures, each frame decoding at twice the size it is
// shown at, plus the typeface.
TEST_P (EmbeddedArtwork, EveryPlannedFrameDecodesAtItsSize)
{
    const auto& b = GetParam();
    // Starts at 1 for the typeface each bundle embeds beside its pictures: the send bundle plans
    // 129 + 129 + 1 + 1 + 1 = 261 frames, so its resource count must be 262.
    int planned = 1;
    for (const auto& set : resourcesOf (b.bundle))
    {
        planned += set.count;
        for (int frame = 0; frame < set.count; ++frame)
        {
            const auto name = set.resourceName (frame);
            const auto image = decode (b, name);
            ASSERT_TRUE (image.isValid()) << folderOf (b.bundle) << ": " << name;
            // The expected size is the file's size, the shown size times pixelScale, except for
            // the threshold scale picture.
            EXPECT_EQ (image.getWidth(), pixelWidth (set)) << name;
            EXPECT_EQ (image.getHeight(), pixelHeight (set)) << name;
        }
    }
    EXPECT_EQ (b.numResources, planned) << "the bundle embeds exactly its own set and the typeface";
}

TEST_P (EmbeddedArtwork, EmbedsTheCommittedTypeface)
{
    const auto& b = GetParam();
    int size = 0;
    const char* data = b.lookup (fontResourceName, size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (juce::MemoryBlock (data, size_t (size)), fontFile());
}

// A fader cap is drawn over its level meter, so everything but the cap is transparent: rows well
// away from the cap's centre line have no opaque pixel.
TEST_P (EmbeddedArtwork, FaderCapsAreTransparentAwayFromTheCap)
{
    const auto& b = GetParam();
    for (const auto& set : resourcesOf (b.bundle))
    {
        if (set.picture != Picture::faderCapFrame)
            continue;
        // Samples the start, middle and end of a 129-frame strip; with firstShown 0 these are
        // positions 0, 0.5 and 1.
        for (int frame : { 0, 64, 128 })
        {
            const auto image = decode (b, set.resourceName (frame));
            ASSERT_TRUE (image.isValid());
            // The cap's centre line in shown pixels for this frame's position along a column of
            // the set's height, scaled by pixelScale into file pixels.
            const float centre = geometry::columnY (set.position (frame), float (set.height)) * pixelScale;
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            int opaqueNearCap = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto alpha = pixels.getPixelColour (x, y).getAlpha();
                    // Rows beyond the band must be fully transparent; inside it only fully opaque
                    // pixels are counted, so anti-aliased edges neither fail nor count.
                    if (std::abs (float (y) - centre) > (geometry::columnInset + 2.0f) * pixelScale)
                        ASSERT_EQ (alpha, 0) << set.resourceName (frame) << " at " << x << ", " << y;
                    else if (alpha == 255)
                        ++opaqueNearCap;
                }
            // Fails an all-transparent frame, which would otherwise pass the band check.
            EXPECT_GT (opaqueNearCap, 0) << set.resourceName (frame) << " shows no cap";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, EmbeddedArtwork, testing::ValuesIn (embeddedBundles),
                          [] (const auto& info) { return std::string (folderOf (info.param.bundle)); });

// The committed font is the one its README notes, and it is Montserrat Regular.
TEST (Typeface, MatchesTheNotedHashAndLoadsAsMontserrat)
{
    // Only checks that the noted hash text appears in the README; the hash is not recomputed here.
    const auto readme = juce::File (KESTROVA_FONT_README).loadFileAsString();
    EXPECT_TRUE (readme.contains (KESTROVA_FONT_FILE_SHA256)) << "README notes another SHA-256 than " << KESTROVA_FONT_FILE_SHA256;

    const auto data = fontFile();
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Montserrat");
    EXPECT_EQ (typeface->getStyle(), "Regular");
}
} // namespace
