/*
 * Tests saving, loading, defaults, listing and folder location for presets against a
 * ParameterHolder with the small layout. frameworkNumber and independentPresetBytes rebuild the
 * expected file without the framework's XML writer, so the saved bytes can be compared exactly.
 * The fixture's load reads a file with readPresetXml and applies it to presetIds. Each fixture
 * gets a private folder for the files it writes.
 */
#include "common/presets/PresetFiles.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace kestrova::test
{
namespace presets = common::presets;

namespace
{
// These are both the parameters saved and the order of the attributes expected in the file.
const juce::StringArray presetIds { "attack", "amount", "threshold", "eq_carve", "lookahead" };

// How the framework prints a double between 0 and 1: whole numbers with one decimal, others with
// a fixed number of decimals by magnitude and the trailing zeros cut.
std::string frameworkNumber (double x)
{
    // Between 0 and 1 only 0 and 1 are whole numbers, and they print as "0.0" and "1.0".
    if (x == (double) (int) x)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.1f", x);
        return buffer;
    }

    // Smaller values get more decimals. For example, 0.5 prints "0.5000000000000000" with 16
    // decimals and is trimmed to "0.5".
    const int decimals = x >= 0.1 ? 16 : x >= 0.01 ? 17 : x >= 0.001 ? 18 : x >= 0.0001 ? 19 : 20;
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, x);
    std::string s (buffer);

    // Trimming stops at the first digit after the point, so whole numbers never reach this loop.
    while (s.back() == '0' && s[s.size() - 2] != '.')
        s.pop_back();

    return s;
}

// The expected file, written without the framework's XML: declaration, empty line, the element
// with its attributes wrapped once a line's attributes pass 60 characters, CR LF throughout.
std::string independentPresetBytes (const std::vector<std::pair<std::string, double>>& attributes)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS";
    size_t lineLength = 0;

    for (const auto& [name, value] : attributes)
    {
        // The length is checked before each attribute, so the attribute that passes 60 stays on
        // its line and the next one wraps. With all five values at 0.0 the attribute lengths are
        // 13, 13, 16, 15 and 16, the count reaches only 57 before the last attribute, and nothing
        // wraps.
        if (lineLength > 60)
        {
            // Eleven spaces, the width of "<PARAMETERS", so a wrapped attribute's leading space
            // puts its name under the first name.
            out += "\r\n" + std::string (std::strlen ("PARAMETERS") + 1, ' ');
            lineLength = 0;
        }

        const auto attribute = " " + name + "=\"" + frameworkNumber (value) + "\"";
        out += attribute;
        // Only attribute text is counted; the indent of a wrapped line is not.
        lineLength += attribute.size();
    }

    return out + "/>\r\n";
}

std::string fileBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    // The whole file comes back as a string, so line ends and the declaration are compared too.
    return block.toString().toStdString();
}

class PresetFilesTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the framework is set up before the folder and
    // holder and torn down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    PrivateFolder folder;
    ParameterHolder holder { ParameterHolder::smallLayout() };

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto f = folder.path().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    int load (const juce::File& f)
    {
        // -1 marks a file that was refused, apart from one that was read with nothing applied (0).
        const auto xml = presets::readPresetXml (f);
        return xml != nullptr ? presets::applyPreset (*xml, holder.tree, presetIds) : -1;
    }
};
} // namespace

TEST_F (PresetFilesTest, SavedBytesAreThoseOfTheFrameworkWriter)
{
    struct Case
    {
        float attack, amount, threshold, carve, lookahead;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.4f, 0.3f, 0.5f, 1.0f, 0.5f },
        { 0.0123f, 0.00456f, 0.000789f, 0.0f, 1.0f },
        { 0.987654f, 0.1f, 0.7f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        holder.set ("attack", c.attack);
        holder.set ("amount", c.amount);
        holder.set ("threshold", c.threshold);
        holder.set ("eq_carve", c.carve);
        holder.set ("lookahead", c.lookahead);

        // What the parameters hold after their own snapping, widened as the writer widens it.
        std::vector<std::pair<std::string, double>> expected;
        for (const auto& id : presetIds)
            expected.emplace_back (id.toStdString(), (double) holder.value (id.toRawUTF8()));

        const auto file = folder.path().getChildFile ("Calm.preset");
        // Every case rewrites the same file.
        ASSERT_TRUE (presets::writePreset (holder.tree, presetIds, file));
        EXPECT_EQ (fileBytes (file), independentPresetBytes (expected)) << "attack " << c.attack;
    }
}

TEST_F (PresetFilesTest, SavesOnlyListedParametersThatExistAndLoadsThemBackExactly)
{
    // "no_such_id" names no parameter, and "bypass" exists but is not listed, so three attributes
    // are expected.
    const juce::StringArray ids { "attack", "no_such_id", "threshold", "lookahead" };
    holder.set ("attack", 0.3f);
    holder.set ("threshold", 0.8f);
    holder.set ("lookahead", 1.0f);
    holder.set ("bypass", 1.0f);

    const auto file = folder.path().getChildFile ("x.preset");
    ASSERT_TRUE (presets::writePreset (holder.tree, ids, file));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    ASSERT_EQ (xml->getNumAttributes(), 3);
    EXPECT_EQ (xml->getAttributeName (0), "attack");
    EXPECT_EQ (xml->getAttributeName (1), "threshold");
    EXPECT_EQ (xml->getAttributeName (2), "lookahead");

    // These snapped values must come back exactly after loading, which shows the file carries them
    // without loss.
    const float saved[] = { holder.value ("attack"), holder.value ("threshold"), holder.value ("lookahead") };
    holder.set ("attack", 0.9f);
    holder.set ("threshold", 0.1f);
    holder.set ("lookahead", 0.0f);
    holder.set ("bypass", 0.0f);

    EXPECT_EQ (load (file), 3);
    EXPECT_EQ (holder.value ("attack"), saved[0]);
    EXPECT_EQ (holder.value ("threshold"), saved[1]);
    EXPECT_EQ (holder.value ("lookahead"), saved[2]);
    // bypass is not in presetIds, so loading never changes it.
    EXPECT_EQ (holder.value ("bypass"), 0.0f);
}

TEST_F (PresetFilesTest, LoadingSetsWhatTheFileCarriesAndSkipsWhatIsNotAFiniteNumber)
{
    struct Case
    {
        const char* what;
        const char* xml;
        int applied;
        float attack, amount, threshold; // expected afterwards (all start at 0.5)
    };
    // The expected values show the rules: the root's tag name is not checked, non-finite values
    // are skipped, values outside 0 to 1 are clamped, and a value's leading number counts, so
    // "0.2dB" gives 0.2, "loud" gives 0 and " 0.6 " gives 0.6.
    const Case cases[] = {
        { "partial", R"(<PARAMETERS amount="0.25" threshold="0.75"/>)", 2, 0.5f, 0.25f, 0.75f },
        { "foreign root", R"(<Whatever attack="0.1"><child/></Whatever>)", 1, 0.1f, 0.5f, 0.5f },
        { "other IDs only", R"(<PARAMETERS compThreshold="0.4" bypass="1" receiver="1"/>)", 0, 0.5f, 0.5f, 0.5f },
        { "non-finite", R"(<PARAMETERS attack="nan" amount="inf" threshold="-1e999"/>)", 0, 0.5f, 0.5f, 0.5f },
        { "out of range", R"(<PARAMETERS attack="-0.5" amount="7" threshold="1e300"/>)", 3, 0.0f, 1.0f, 1.0f },
        { "leading number", R"(<PARAMETERS attack="0.2dB" amount="loud" threshold=" 0.6 "/>)", 3, 0.2f, 0.0f, 0.6f },
    };

    for (const auto& c : cases)
    {
        // Each case starts from 0.5 so that it is judged on its own.
        for (const auto* id : { "attack", "amount", "threshold" })
            holder.set (id, 0.5f);
        holder.set ("bypass", 0.0f);

        EXPECT_EQ (load (write ("case.preset", c.xml)), c.applied) << c.what;
        EXPECT_NEAR (holder.value ("attack"), c.attack, 1e-6f) << c.what;
        EXPECT_NEAR (holder.value ("amount"), c.amount, 1e-6f) << c.what;
        EXPECT_NEAR (holder.value ("threshold"), c.threshold, 1e-6f) << c.what;
        EXPECT_EQ (holder.value ("bypass"), 0.0f) << c.what;
    }
}

TEST_F (PresetFilesTest, FilesThatAreNoPresetAreNotReadAtAll)
{
    juce::String deep;
    // This builds 50000 unclosed nested elements.
    for (int i = 0; i < 50000; ++i)
        deep << "<a>";

    juce::String large = R"(<PARAMETERS attack="0.1" pad=")";
    // The padding alone equals maxPresetFileBytes, so the file passes the limit by its surrounding
    // markup.
    large << juce::String::repeatedString ("x", (int) presets::maxPresetFileBytes) << "\"/>";

    const auto folderNamedLikeAPreset = folder.path().getChildFile ("folder.preset");
    folderNamedLikeAPreset.createDirectory();

    // A pipe would block a reader for ever.
    const auto pipe = folder.path().getChildFile ("pipe.preset");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Links to them, as an archive of presets can carry.
    const auto link = [this] (const char* name, const char* target)
    {
        const auto f = folder.path().getChildFile (name);
        EXPECT_EQ (::symlink (target, f.getFullPathName().toRawUTF8()), 0) << name;
        return f;
    };

    // Each of these must give nullptr and leave attack untouched, whatever the kind of failure.
    const std::pair<const char*, juce::File> cases[] = {
        { "missing", folder.path().getChildFile ("missing.preset") },
        { "not XML", write ("garbage.preset", "attack=0.1") },
        { "cut inside a value", write ("cut.preset", R"(<?xml version="1.0"?><PARAMETERS attack="0.)") },
        { "deeply nested", write ("deep.preset", deep) },
        { "nested in attribute quotes", write ("quoted.preset", "<a b='/>'>" + deep) },
        { "entity that holds itself", write ("entity.preset", R"(<!DOCTYPE a [<!ENTITY e "&e;">]><PARAMETERS attack="&e;"/>)") },
        { "too large", write ("large.preset", large) },
        { "a folder", folderNamedLikeAPreset },
        { "a pipe", pipe },
        { "a link to a pipe", link ("pipelink.preset", "pipe.preset") },
        { "a link to a device", link ("zeros.preset", "/dev/zero") },
        { "a link to a file too large", link ("largelink.preset", "large.preset") },
        { "empty", write ("empty.preset", "") },
    };

    for (const auto& [what, file] : cases)
    {
        holder.set ("attack", 0.5f);
        EXPECT_EQ (presets::readPresetXml (file), nullptr) << what;
        EXPECT_EQ (holder.value ("attack"), 0.5f) << what;
    }

    // Nesting a little below the limit in comments, CDATA and quoted values is still a preset.
    EXPECT_EQ (load (write ("tricky.preset", R"(<?xml version="1.0"?><!-- <a><a><a> --><PARAMETERS attack="0.25" x='<<<'><![CDATA[<b><b>]]></PARAMETERS>)")), 1);
    EXPECT_EQ (holder.value ("attack"), 0.25f);
}

TEST_F (PresetFilesTest, DefaultsResetOnlyTheListedParameters)
{
    holder.set ("attack", 1.0f);
    holder.set ("amount", 1.0f);
    holder.set ("bypass", 1.0f);

    // The unknown ID is ignored, and bypass keeps the 1.0 it was set to.
    presets::applyDefaults (holder.tree, { "attack", "amount", "no_such_id" });

    EXPECT_EQ (holder.value ("attack"), holder.tree.getParameter ("attack")->getDefaultValue());
    EXPECT_EQ (holder.value ("amount"), holder.tree.getParameter ("amount")->getDefaultValue());
    EXPECT_EQ (holder.value ("bypass"), 1.0f);
}

TEST_F (PresetFilesTest, ListingIsSortedByNameIgnoringCaseWithAnIdPerFile)
{
    // Of these, only ".preset" files directly in the folder are listed: the folder "sub.preset",
    // the file inside "sub", "notes.txt" and "x.preset.bak" are not.
    for (const auto* name : { "calm.preset", "Beta.preset", "alpha.preset", ".preset", "Zed.preset", "notes.txt", "x.preset.bak" })
        write (name, "<PARAMETERS/>");
    folder.path().getChildFile ("sub.preset").createDirectory();
    folder.path().getChildFile ("sub").getChildFile ("inner.preset").create();

    const auto entries = presets::listPresets (folder.path());

    // ".preset" sorts first and takes ID 2 without an item.
    std::vector<std::pair<int, juce::String>> got;
    for (const auto& e : entries)
        got.emplace_back (e.itemId, e.name);

    // Case is ignored in sorting, so alpha, Beta, calm and Zed follow in that order, and IDs count
    // up from the 2 that ".preset" takes.
    const std::vector<std::pair<int, juce::String>> expected { { 3, "alpha" }, { 4, "Beta" }, { 5, "calm" }, { 6, "Zed" } };
    EXPECT_EQ (got, expected);
}

TEST (PresetsFolder, IsBelowDocumentsAndAbsentWithoutThem)
{
    // The relative path is joined below the Documents folder.
    const auto folder = presets::presetsFolder (juce::File ("/home/u/Documents"), "KestrovaReceive/Presets");
    ASSERT_TRUE (folder.has_value());
    EXPECT_EQ (folder->getFullPathName(), "/home/u/Documents/KestrovaReceive/Presets");

    // A default juce::File gives no presets folder.
    EXPECT_FALSE (presets::presetsFolder (juce::File(), "KestrovaReceive/Presets").has_value());
}
} // namespace kestrova::test
