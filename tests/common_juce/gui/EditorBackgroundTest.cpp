#include "common/editor/EditorParts.h"
#include "tests/common_juce/gui/FakeResources.h"

#include <gtest/gtest.h>

namespace kestrova::test
{
// The background is decoded once, good or bad, and stretched over the editor; while the resource is
// missing the editor shows its look-and-feel's window colour and the lookup is tried again. A picture
// that does not decode shows the window colour too, or nothing where the editor asks for that.
TEST (EditorBackground, DecodesOnceStretchesAndFallsBackToTheWindowColour)
{
    struct Case
    {
        const char* what;
        bool missing, undecodable;
        common::editor::EditorBackground::Undecodable policy;
        int lookupsAfterThreePaints;
    };
    using Policy = common::editor::EditorBackground::Undecodable;
    const Case cases[] = {
        { "present", false, false, Policy::fillWindowColour, 1 },
        { "undecodable", false, true, Policy::fillWindowColour, 1 },
        { "missing", true, false, Policy::fillWindowColour, 3 },
        { "present, nothing when undecodable", false, false, Policy::drawNothing, 1 },
        { "undecodable, nothing drawn", false, true, Policy::drawNothing, 1 },
        { "missing, nothing when undecodable", true, false, Policy::drawNothing, 3 },
    };

    for (const auto& c : cases)
    {
        FakeResources::reset();
        if (c.missing)
            FakeResources::missing.insert ("bg_png");
        if (c.undecodable)
            FakeResources::undecodable.insert ("bg_png");

        juce::Component editor;
        editor.setSize (40, 30);
        const auto windowColour = editor.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        common::editor::EditorBackground background (&FakeResources::lookup, "bg_png", c.policy);
        juce::Image shown (juce::Image::ARGB, 40, 30, true);

        for (int paint = 0; paint < 3; ++paint)
        {
            juce::Graphics g (shown);
            background.paint (g, editor);
        }

        const auto expected = c.undecodable && c.policy == Policy::drawNothing ? juce::Colour()
                              : c.missing || c.undecodable             ? windowColour
                                                                       : FakeResources::colourFor ("bg_png");
        for (auto [x, y] : { std::pair { 0, 0 }, { 39, 29 }, { 20, 15 } })
            EXPECT_EQ (pixel (shown, x, y), expected) << c.what << " at " << x << "," << y;
        EXPECT_EQ (FakeResources::lookups["bg_png"], c.lookupsAfterThreePaints) << c.what;
    }
}
} // namespace kestrova::test
