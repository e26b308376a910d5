/*
 * Checks the receiver edition's parameter layout against fixed tables (order, IDs, names,
 * defaults, flags, ranges, choice lists and value texts), then tests the carve frequency range and
 * its text functions, both alone and through the parameter. A small helper builds a value tree
 * state from createParameterLayout on a graph processor and looks parameters up by ID. Each test
 * builds its own tree, so no state carries between tests.
 */
#include "receiver_edition/ReceiverEditionParameters.h"

#include <gtest/gtest.h>

using namespace kestrova::receiver_edition;

namespace
{
struct ParameterTree
{
    juce::AudioProcessorGraph processor; // any concrete processor can hold the tree
    // Members initialise in declaration order, so the processor exists before the tree adds the
    // layout's parameters to it; getParameters() then lists them in layout order.
    juce::AudioProcessorValueTreeState tree { processor, nullptr, "Parameters", createParameterLayout() };

    // Lets tests write p["attack"]; the ID must be one the layout defines.
    juce::RangedAudioParameter& operator[] (const char* id) { return *tree.getParameter (id); }
};
} // namespace

TEST (ReceiverEditionParameters, TableOfIdsNamesDefaultsAndAttributes)
{
    ParameterTree p;
    const struct { const char* id; const char* name; float defaultValue; bool automatable; bool meta; } table[] = {
        { "receiver", "Receive ", 0.0f, true, false },         { "sync_enabled", "Sync Parameters", 0.0f, true, false },
        { "attack", "Attack", 70.0f, true, true },             { "release", "Release", 400.0f, true, true },
        { "amount", "Amount", 15.0f, true, true },             { "threshold", "Threshold", -35.0f, true, true },
        { "bypass", "Bypass", 0.0f, true, false },             { "lookahead", "Lookahead", 0.0f, false, false },
        { "eq_carve", "EQ Carve", 0.0f, true, false },         { "meter_source", "Meter Source", 0.0f, true, false },
        { "carve_freq", "Carve Frequency", 2000.0f, true, false }, { "carve_depth", "Carve Depth", 12.0f, true, false },
        { "carve_width", "Carve Width", 0.7f, true, false },
    };
    const auto& all = p.processor.getParameters();
    // The assert stops the test before the loop could read past the thirteen table rows.
    ASSERT_EQ (all.size(), 13);
    for (int i = 0; i < 13; ++i)
    {
        const auto& row = table[i];
        // getParameters() yields the base parameter type, so the cast is needed to reach IDs,
        // ranges and conversions.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id) << i;
        EXPECT_EQ (param->getName (100), row.name) << row.id;
        // The default is compared in plain units by mapping the normalised value back, with a
        // tolerance for skewed ranges.
        EXPECT_NEAR (param->convertFrom0to1 (param->getValue()), row.defaultValue, 1.0e-4f) << row.id;
        EXPECT_EQ (param->isAutomatable(), row.automatable) << row.id;
        EXPECT_EQ (param->isMetaParameter(), row.meta) << row.id;
        EXPECT_EQ (param->getVersionHint(), 1) << row.id;
        EXPECT_TRUE (param->getLabel().isEmpty()) << row.id;
    }
}

TEST (ReceiverEditionParameters, RangesAndChoiceTexts)
{
    ParameterTree p;
    const struct { const char* id; float start, end, interval, skew; } ranges[] = {
        { "attack", 5.0f, 1000.0f, 1.0f, 0.5f },  { "release", 50.0f, 2000.0f, 1.0f, 0.5f },
        { "amount", 0.0f, 40.0f, 0.1f, 0.5f },    { "threshold", -50.0f, 0.0f, 1.0f, 1.2f },
        { "carve_depth", 0.0f, 36.0f, 0.1f, 0.630930f }, { "carve_width", 0.3f, 5.0f, 0.01f, 0.364002f },
    };
    for (const auto& r : ranges)
    {
        const auto& range = p[r.id].getNormalisableRange();
        EXPECT_EQ (range.start, r.start) << r.id;
        EXPECT_EQ (range.end, r.end) << r.id;
        EXPECT_EQ (range.interval, r.interval) << r.id;
        // Skews are derived floats, so they are compared within a tolerance rather than exactly.
        EXPECT_NEAR (range.skew, r.skew, 1.0e-5f) << r.id;
        EXPECT_FALSE (range.symmetricSkew) << r.id;
    }

    auto& receiver = dynamic_cast<juce::AudioParameterChoice&> (p["receiver"]);
    EXPECT_EQ (receiver.choices, (juce::StringArray { "Recv  1", "Recv  2", "Recv  3", "Recv  4" }));
    auto& lookahead = dynamic_cast<juce::AudioParameterChoice&> (p["lookahead"]);
    EXPECT_EQ (lookahead.choices, (juce::StringArray { "OFF", "50 ms", "100 ms", "200 ms", "500 ms", "1000 ms" }));

    // Framework texts with decimals from the interval; the carve's own texts.
    EXPECT_EQ (p["attack"].getCurrentValueAsText(), "70");
    // Decimals follow the interval: 0.1 gives "15.0", while attack's interval of 1 gives "70".
    EXPECT_EQ (p["amount"].getCurrentValueAsText(), "15.0");
    EXPECT_EQ (p["threshold"].getCurrentValueAsText(), "-35");
    EXPECT_EQ (p["carve_depth"].getCurrentValueAsText(), "12.0 dB");
    EXPECT_EQ (p["carve_width"].getText (p["carve_width"].convertTo0to1 (1.0f), 0), "1.00");
    EXPECT_EQ (p["carve_width"].getCurrentValueAsText(), "0.70");
    // With these skews, a depth of 12 dB and a width of 1.0 each sit at mid travel.
    EXPECT_NEAR (p["carve_depth"].convertTo0to1 (12.0f), 0.5f, 1.0e-5f);
    EXPECT_NEAR (p["carve_width"].convertTo0to1 (1.0f), 0.5f, 1.0e-5f);
}

TEST (CarveFrequency, MappingBothWays)
{
    const auto range = carveFrequencyRange();
    // 0.25 and 0.75 by hand: g = 1/2 and 3/4 of the log span, 20 × 1000^g.
    const struct { float proportion; float hz; } cases[] = {
        { 0.0f, 20.0f }, { 0.25f, 632.4555f }, { 0.5f, 2000.0f }, { 0.75f, 3556.5588f }, { 1.0f, 20000.0f },
        { -1.0f, 20.0f }, { 2.0f, 20000.0f },
    };
    for (const auto& c : cases)
    {
        // The tolerance scales with the frequency. Proportions of -1 and 2 clamp to 20 Hz and 20
        // kHz, so the reverse mapping is checked only inside 0 to 1.
        EXPECT_NEAR (range.convertFrom0to1 (c.proportion), c.hz, c.hz * 2.0e-5f) << c.proportion;
        if (c.proportion >= 0.0f && c.proportion <= 1.0f)
        {
            EXPECT_NEAR (range.convertTo0to1 (c.hz), c.proportion, 1.0e-5f) << c.hz;
        }
    }
    // Frequencies outside 20 Hz to 20 kHz clamp to the ends of the normalised range.
    EXPECT_EQ (range.convertTo0to1 (10.0f), 0.0f);
    EXPECT_EQ (range.convertTo0to1 (30000.0f), 1.0f);
}

TEST (CarveFrequency, SnapsToStepsThatGrowWithFrequency)
{
    const auto range = carveFrequencyRange();
    // Steps grow with frequency: 1 Hz below 100 (99.4 becomes 99), 5 Hz above it (102.5 becomes
    // 105), and 25 Hz above 1 kHz (1012 becomes 1000, 1012.5 becomes 1025). Halfway values round
    // up, and out-of-range input clamps.
    const struct { float in, out; } cases[] = {
        { 99.4f, 99.0f },   { 99.6f, 100.0f },   { 102.5f, 105.0f }, { 497.6f, 500.0f }, { 1012.0f, 1000.0f },
        { 1012.5f, 1025.0f }, { 9990.0f, 10000.0f }, { 19990.0f, 20000.0f }, { 15.0f, 20.0f }, { 30000.0f, 20000.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (range.snapToLegalValue (c.in), c.out) << c.in;
}

TEST (CarveFrequency, TextBothWays)
{
    // Below 1 kHz the text is in Hz with only the decimals needed. From 1 kHz up it uses "k" with
    // three significant digits.
    const struct { float hz; const char* text; } shown[] = {
        { 440.0f, "440 Hz" }, { 999.0f, "999 Hz" }, { 99.5f, "99.5 Hz" }, { 1000.0f, "1.00k" }, { 2000.0f, "2.00k" },
        { 9950.0f, "9.95k" }, { 10000.0f, "10.0k" }, { 12500.0f, "12.5k" }, { 20000.0f, "20.0k" },
    };
    for (const auto& s : shown)
        EXPECT_EQ (carveFrequencyToText (s.hz, 3), s.text) << s.hz;

    // Parsing trims spaces, drops the sign, accepts either case of k and ignores the comma, so
    // "1,5k" reads as 15000. Text without digits gives 0.
    const struct { const char* text; float hz; } parsed[] = {
        { "2.5k", 2500.0f }, { "  440 Hz ", 440.0f }, { "-3K", 3000.0f }, { "1,5k", 15000.0f }, { "abc", 0.0f },
    };
    for (const auto& p : parsed)
        EXPECT_FLOAT_EQ (carveFrequencyFromText (p.text), p.hz) << p.text;

    // Through the parameter, text without digits clamps to 20 Hz.
    ParameterTree p;
    auto& freq = p["carve_freq"];
    // The parsed 0 clamps to 20 Hz, and 1012 snaps to the 25 Hz step at 1000.
    EXPECT_EQ (freq.convertFrom0to1 (freq.getValueForText ("no digits")), 20.0f);
    EXPECT_EQ (freq.convertFrom0to1 (freq.getValueForText ("1012")), 1000.0f);
}
