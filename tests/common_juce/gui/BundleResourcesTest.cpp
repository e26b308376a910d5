/*
 * Checks each of the four plug-in bundles: every resource its look-and-feel and meters can ask for
 * must be embedded in it and must decode to the pixel size the artwork plan gives. Its Montserrat
 * typeface must also load. The table pairs each bundle with its resource lookup and with a
 * function that builds its drawing classes on that lookup and gathers their resource names. The
 * plan is expanded into a map from resource name to size before the names are checked against it.
 */
#include "KestrovaReceiverEditionResources.h"
#include "KestrovaReceiverResources.h"
#include "KestrovaSendEditionResources.h"
#include "KestrovaSendResources.h"
#include "common/gui/Montserrat.h"
#include "common/gui/SidechainMeter.h"
#include "common/gui/VUMeter.h"
#include "receiver/CustomLookAndFeel.h"
#include "receiver_edition/CustomLookAndFeel.h"
#include "send/CustomLookAndFeel.h"
#include "send_edition/CustomLookAndFeel.h"
#include "tools/artwork/ArtworkPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kestrova::test
{
namespace
{
using common::gui::ResourceLookup;

struct BundleCase
{
    artwork::Bundle bundle;
    ResourceLookup lookup;
    // Every resource the bundle's look-and-feel and meters can ask for.
    std::function<juce::StringArray (ResourceLookup)> namesAskedFor;
};

// Builds the look-and-feel and each meter on the given lookup and appends their resource names
// with a fold over the comma operator. The objects are temporaries, dropped once their names are
// read.
template <typename LookAndFeel, typename... Meters>
juce::StringArray namesOf (ResourceLookup lookup)
{
    juce::StringArray names = LookAndFeel (lookup).getResourceNames();
    (names.addArray (Meters (lookup).getResourceNames()), ...);
    return names;
}

// The two edition bundles carry both meters, the receiver bundle only the VU meter, and the send
// bundle only the sidechain meter.
const BundleCase kBundles[] = {
    { artwork::Bundle::receiverEdition, &receiver_edition::resources::getNamedResource,
      namesOf<receiver_edition::CustomLookAndFeel, common::gui::VUMeter, common::gui::SidechainMeter> },
    { artwork::Bundle::sendEdition, &send_edition::resources::getNamedResource,
      namesOf<send_edition::CustomLookAndFeel, common::gui::VUMeter, common::gui::SidechainMeter> },
    { artwork::Bundle::receiver, &receiver::resources::getNamedResource,
      namesOf<receiver::CustomLookAndFeel, common::gui::VUMeter> },
    { artwork::Bundle::send, &send::resources::getNamedResource,
      namesOf<send::CustomLookAndFeel, common::gui::SidechainMeter> },
};

// Every resource the bundle's drawing code can ask for is embedded in that bundle and decodes at
// the size its artwork was planned at (twice the size it is shown at).
TEST (BundleResources, EverythingTheDrawingCodeAsksForIsEmbeddedAtItsPlannedSize)
{
    for (const auto& bundle : kBundles)
    {
        // Each set expands to count frames, each under its own resource name, all sharing the
        // set's pixel size. A later set with the same name would overwrite an earlier entry.
        std::map<std::string, std::pair<int, int>> planned;
        for (const auto& set : artwork::resourcesOf (bundle.bundle))
            for (int frame = 0; frame < set.count; ++frame)
                planned[set.resourceName (frame)] = { artwork::pixelWidth (set), artwork::pixelHeight (set) };

        const auto names = bundle.namesAskedFor (bundle.lookup);
        // An empty name list would let the loop pass without checking anything, so it is ruled out
        // first.
        ASSERT_FALSE (names.isEmpty());
        for (const auto& name : names)
        {
            const auto where = juce::String (artwork::folderOf (bundle.bundle)) + ": " + name;
            int size = 0;
            // A null result means the name is not embedded in this bundle; size is written by the
            // lookup.
            const char* data = bundle.lookup (name.toRawUTF8(), size);
            ASSERT_NE (data, nullptr) << where;
            const auto plan = planned.find (name.toStdString());
            // A name the drawing code asks for but the plan lacks also fails, so the plan and the
            // drawing code must stay in step.
            ASSERT_NE (plan, planned.end()) << where;
            const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
            ASSERT_TRUE (image.isValid()) << where;
            EXPECT_EQ (image.getWidth(), plan->second.first) << where;
            EXPECT_EQ (image.getHeight(), plan->second.second) << where;
        }

        const auto typeface = common::gui::montserratTypeface (bundle.lookup);
        ASSERT_NE (typeface, nullptr) << artwork::folderOf (bundle.bundle);
        EXPECT_EQ (typeface->getName(), "Montserrat");
    }
}
} // namespace
} // namespace kestrova::test
