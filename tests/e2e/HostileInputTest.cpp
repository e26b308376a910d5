// What a damaged project or a stray automation value hands the real bundles, through our host as a
// DAW does: saved states (the host never crashes, the audio stays finite, and the parameters end
// where a user would expect: a refused state changes nothing, a value that is no number reads as
// the default, other finite values keep their clamp) and automation to NaN while ducking.
#include "tests/tools/HostProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

namespace kestrova::test
{
namespace
{
struct BundleParameters
{
    Bundle bundle;
    juce::StringArray ids; // our parameters' string IDs
};

const BundleParameters bundles[] = {
    { Bundle::receiverXenra,
      { "receiver", "sync_enabled", "attack", "release", "amount", "threshold", "bypass", "lookahead", "eq_carve",
        "meter_source", "carve_freq", "carve_depth", "carve_width" } },
    { Bundle::sendXenra,
      { "bus", "gate", "compEnabled", "eqEnabled", "compressorFirst", "preProcess", "sendBypass", "compThreshold",
        "compMakeup", "compLimit", "lowShelfFreq", "lowShelfGain", "peakFreq", "peakGain", "peakQ", "highShelfFreq",
        "highShelfGain" } },
    { Bundle::receiver, { "receiver", "sync_enabled", "attack", "release", "amount", "threshold", "bypass", "lookahead" } },
    { Bundle::send, { "bus", "gate" } },
};

juce::File corpusFile (const char* name)
{
    return juce::File (__FILE__).getSiblingFile ("crafted-states").getChildFile (name);
}

juce::MemoryBlock binaryXml (const juce::MemoryBlock& text, std::optional<int64_t> declaredLength = {})
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) declaredLength.value_or ((int64_t) text.getSize()));
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock binaryXml (const juce::String& text, std::optional<int64_t> declaredLength = {})
{
    return binaryXml (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), declaredLength);
}

// The state a bundle writes, every parameter at the same value text.
juce::String stateText (const juce::StringArray& ids, const juce::String& value)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters lookaheadMs=\"0\">";
    for (const auto& id : ids)
        xml << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return xml + "</Parameters>";
}

// A state followed by JUCE's private-data trailer: the zero int64, the data, its 64-bit length and
// "JUCEPrivateData".
juce::MemoryBlock withTrailer (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData, uint64_t declaredLength)
{
    juce::MemoryOutputStream out;
    out << state;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) declaredLength);
    out.write ("JUCEPrivateData", 15);
    return out.getMemoryBlock();
}

// A ValueTree nested as deep as the bytes allow (type "a", no properties, one child each).
juce::MemoryBlock deepValueTree (int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < levels; ++i)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    return out.getMemoryBlock();
}

// What the parameters must read after a state: as before (refused), a normalised value, or their
// defaults (what a state without them gives). A state of another bundle sets the IDs the two share
// and leaves the rest to their defaults.
struct Expected
{
    enum class Kind { unchanged, value, defaults, sharedValue };
    Kind kind = Kind::unchanged;
    float value = 0.0f;
    juce::StringArray sharedIds {};
};

struct Row
{
    juce::String name;
    juce::MemoryBlock bytes;
    Expected expected;
};

std::vector<Row> rowsFor (const BundleParameters& target)
{
    const auto& ids = target.ids;
    const auto maxState = binaryXml (stateText (ids, "1e30"));
    const auto minState = binaryXml (stateText (ids, "-1e30"));
    const Expected atMax { Expected::Kind::value, 1.0f };
    const Expected atMin { Expected::Kind::value, 0.0f };
    const Expected unchanged {};

    std::vector<Row> rows;
    const auto add = [&rows] (juce::String name, juce::MemoryBlock bytes, Expected e) {
        rows.push_back ({ std::move (name), std::move (bytes), std::move (e) });
    };

    // Finite values far out of range keep the clamp they always had.
    add ("every value 1e30", maxState, atMax);
    add ("every value -1e30", minState, atMin);

    // Text that is no number counts as a missing value: the default.
    for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e999", "-nan" })
    {
        add ("every value 1e30, again", maxState, atMax);
        add (juce::String ("every value ") + text, binaryXml (stateText (ids, text)), { Expected::Kind::defaults });
    }

    // Refused whole: the parameters stay at the maximum.
    add ("every value 1e30, before the refused ones", maxState, atMax);
    add ("50,000 nested elements",
         binaryXml ("<Parameters>" + juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000)
                    + "</Parameters>"),
         unchanged);
    for (const auto* name : { "doctype-self-entity.xml", "other-root-tag.xml", "overlong-utf8.xml" })
    {
        juce::MemoryBlock text;
        corpusFile (name).loadFileAsData (text);
        add (name, binaryXml (text), unchanged);
    }
    {
        juce::MemoryBlock forged;
        corpusFile ("forged-trailer-31-bytes.state").loadFileAsData (forged);
        add ("forged-trailer-31-bytes.state", forged, unchanged);
    }
    add ("cut in the middle", juce::MemoryBlock (minState.getData(), minState.getSize() / 2), unchanged);
    add ("length field of zero", binaryXml (stateText (ids, "-1e30"), 0), unchanged);
    add ("eight bytes", juce::MemoryBlock (minState.getData(), 8), unchanged);
    add ("empty", juce::MemoryBlock(), unchanged);

    // A trailer whose length does not fit is no trailer: the state before it loads.
    add ("trailer length wraps", withTrailer (minState, {}, ~uint64_t (0) - 40), atMin);
    add ("every value 1e30, before the trailers", maxState, atMax);
    add ("trailer length beyond the block", withTrailer (minState, {}, uint64_t (1) << 40), atMin);
    add ("every value 1e30, before the deep private data", maxState, atMax);
    // Deep private data (the sends' bypass is kept there) is not read; the state loads.
    const auto deep = deepValueTree (200000);
    add ("private data nested 200,000 deep", withTrailer (minState, deep, deep.getSize()), atMin);

    // A length larger than the block reads what the block holds.
    add ("length field beyond the block", binaryXml (stateText (ids, "1e30"), 1 << 30), atMax);

    // Other bundles' states: the IDs they share take their values, the others their defaults.
    for (const auto& other : bundles)
    {
        if (other.bundle == target.bundle)
            continue;
        juce::StringArray shared;
        for (const auto& id : other.ids)
            if (ids.contains (id))
                shared.add (id);
        add ("every value 1e30, before another bundle's", maxState, atMax);
        add ("the state of another bundle with " + other.ids.joinIntoString (","), binaryXml (stateText (other.ids, "-1e30")),
             { Expected::Kind::sharedValue, 0.0f, shared });
    }
    return rows;
}

class HostileStates : public ::testing::TestWithParam<BundleParameters>
{
};

TEST_P (HostileStates, NeverCrashTheHostNorReachTheAudio)
{
    const auto& target = GetParam();
    const auto info = bundleInfo (target.bundle);
    ASSERT_TRUE (info.isObject());

    std::map<juce::String, juce::String> idByVst3Id;
    std::map<juce::String, float> defaults;
    for (const auto& id : target.ids)
        idByVst3Id[vst3IdFor (id)] = id;
    for (const auto& p : *info["parameters"].getArray())
        if (idByVst3Id.count (p["id"].toString()) != 0)
            defaults[idByVst3Id[p["id"].toString()]] = (float) p["default"];
    ASSERT_EQ (defaults.size(), (size_t) target.ids.size());

    ScratchFolder folder;
    const auto rows = rowsFor (target);
    juce::StringArray args { "state", bundlePath (target.bundle).getFullPathName(), "--blocks", "4", "--long-block", "4096" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto file = folder.file ("state" + juce::String ((int) i));
        // replaceWithData deletes the file for no bytes.
        ASSERT_TRUE (rows[i].bytes.isEmpty() ? file.create().wasOk()
                                             : file.replaceWithData (rows[i].bytes.getData(), rows[i].bytes.getSize()));
        args.add (file.getFullPathName());
    }

    const auto run = runHost (args);
    ASSERT_TRUE (run.finished);
    ASSERT_EQ (run.exitCode, 0) << "the host died on one of the states (its log names the last one)";
    const auto report = juce::JSON::parse (run.output);
    const auto* results = report["results"].getArray();
    ASSERT_NE (results, nullptr);
    ASSERT_EQ (results->size(), (int) rows.size());

    std::map<juce::String, float> before;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& result = (*results)[(int) i];
        EXPECT_TRUE ((bool) result["finite"]) << row.name;

        std::map<juce::String, float> now;
        for (const auto& id : target.ids)
        {
            const auto value = result["parameters"][juce::Identifier (vst3IdFor (id))]["value"];
            ASSERT_TRUE (value.isDouble() || value.isInt()) << row.name << ": " << id << " is no number";
            now[id] = (float) value;
        }

        for (const auto& id : target.ids)
        {
            const auto& e = row.expected;
            float expected = before.count (id) != 0 ? before[id] : now[id];
            if (e.kind == Expected::Kind::value || (e.kind == Expected::Kind::sharedValue && e.sharedIds.contains (id)))
                expected = e.value;
            else if (e.kind == Expected::Kind::defaults || e.kind == Expected::Kind::sharedValue)
                expected = defaults[id];
            EXPECT_NEAR (now[id], expected, 1.0e-6f) << row.name << ": " << id;
        }
        before = now;
    }

    // A block longer than the host announced leaves as silence instead of overrunning the wrapper.
    EXPECT_TRUE ((bool) report["longBlock"]["finite"]);
    EXPECT_EQ ((float) report["longBlock"]["peak"], 0.0f);
}

// Every parameter of all four plug-ins automated to NaN half-way through, while the voices duck
// the music with the carve on: the audio stays finite, and the receivers keep ducking within their
// amount (40 dB before the change, the 15 dB default after it) instead of muting the music.
TEST (HostileAutomation, NaNInEveryParameterKeepsTheAudioFiniteAndTheDuckWithinItsAmount)
{
    ScratchFolder folder;
    const auto nanEverywhere = [] (const BundleParameters& b) {
        auto o = obj ({});
        for (const auto& id : b.ids)
            o.getDynamicObject()->setProperty (id, obj ({ { "normalised", "nan" } }));
        return list ({ obj ({ { "seconds", 0.5 }, { "parameters", o } }) });
    };
    const auto track = [&] (const char* name, const BundleParameters& b, juce::var input, juce::var parameters) {
        return obj ({ { "name", name },
                      { "input", input },
                      { "plugins", list ({ obj ({ { "bundle", bundlePath (b.bundle).getFullPathName() },
                                                  { "parameters", parameters },
                                                  { "changes", nanEverywhere (b) } }) }) },
                      { "inputCopy", juce::String (name) + "_in.wav" },
                      { "output", juce::String (name) + "_out.wav" } });
    };
    const auto voice = obj ({ { "type", "sine" }, { "frequency", 1000 }, { "levelDb", -12 } });
    const auto music = obj ({ { "type", "dc" }, { "levelDb", -6 } });
    const auto receiverSettings = obj ({ { "amount", 40 }, { "attack", 5 }, { "receiver", 0 } });
    auto carvingSettings = receiverSettings.clone();
    carvingSettings.getDynamicObject()->setProperty ("eq_carve", 1);

    const auto scenario = obj ({ { "sampleRate", 48000 }, { "blockSize", 512 }, { "seconds", 1.5 },
                                 { "tracks", list ({ track ("voiceXenra", bundles[1], voice, obj ({ { "bus", 0 } })),
                                                     track ("voice", bundles[3], voice, obj ({ { "bus", 0 } })),
                                                     track ("musicXenra", bundles[0], music, carvingSettings),
                                                     track ("music", bundles[2], music, receiverSettings) }) } });
    const auto render = renderScenario (folder, writeScenario (folder, scenario));
    ASSERT_EQ (render.run.exitCode, 0) << juce::JSON::toString (scenario);

    for (const auto* name : { "voiceXenra", "voice", "musicXenra", "music" })
    {
        const auto out = readWav (folder.file (juce::String (name) + "_out.wav"));
        ASSERT_GT (out.getNumSamples(), 48000) << name;
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << name << " channel " << c << " sample " << i;
    }

    for (const auto* name : { "musicXenra", "music" })
    {
        const auto in = readWav (folder.file (juce::String (name) + "_in.wav"));
        const auto out = readWav (folder.file (juce::String (name) + "_out.wav"));
        float lowest = 1.0f, lowestAfterChange = 1.0f;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto gain = out.getSample (0, i) / in.getSample (0, i);
            lowest = std::min (lowest, gain);
            if (i >= 36000) // 0.25 s after the change: the release towards 15 dB is well under way
                lowestAfterChange = std::min (lowestAfterChange, gain);
        }
        EXPECT_LT (lowest, 0.05f) << name << " never ducked";
        EXPECT_GT (lowest, 0.0099f) << name << " ducked deeper than 40 dB";
        EXPECT_GT (lowestAfterChange, 0.17f) << name << " ducked deeper than the default 15 dB";
    }
}

const char* nameOf (Bundle b)
{
    static const char* const names[] = { "ReceiverXenra", "SendXenra", "Receiver", "Send" };
    return names[(int) b];
}

std::string bundleName (const ::testing::TestParamInfo<BundleParameters>& info)
{
    return nameOf (info.param.bundle);
}

void PrintTo (const BundleParameters& b, std::ostream* os)
{
    *os << nameOf (b.bundle);
}

INSTANTIATE_TEST_SUITE_P (AllBundles, HostileStates, ::testing::ValuesIn (bundles), bundleName);
} // namespace
} // namespace kestrova::test
