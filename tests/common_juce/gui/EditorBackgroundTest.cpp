#include "common/editor/EditorParts.h"
#include "tests/common_juce/gui/FakeResources.h"

#include <gtest/gtest.h>

namespace kestrova::test
{
// The background is decoded once, good or bad, and stretched over the editor; while the resource is
// missing the editor shows its look-and-feel's window colour and the lookup is tried again.
TEST (EditorBackground, DecodesOnceStretchesAndFallsBackToTheWindowColour)
{
    struct Case
    {
        const char* what;
        bool missing, undecodable;
        int lookupsAfterThreePaints;
    };
    const Case cases[] = {
        { "present", false, false, 1 },
        { "undecodable", false, true, 1 },
        { "missing", true, false, 3 },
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
        common::editor::EditorBackground background (&FakeResources::lookup, "bg_png");
        juce::Image shown (juce::Image::ARGB, 40, 30, true);

        for (int paint = 0; paint < 3; ++paint)
        {
            juce::Graphics g (shown);
            background.paint (g, editor);
        }

        const auto expected = c.missing || c.undecodable ? windowColour : FakeResources::colourFor ("bg_png");
        for (auto [x, y] : { std::pair { 0, 0 }, { 39, 29 }, { 20, 15 } })
            EXPECT_EQ (pixel (shown, x, y), expected) << c.what << " at " << x << "," << y;
        EXPECT_EQ (FakeResources::lookups["bg_png"], c.lookupsAfterThreePaints) << c.what;
    }
}
} // namespace kestrova::test
