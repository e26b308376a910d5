/*
 * Reads a JSON scenario file into a Scenario value, resolving relative paths against the
 * scenario's folder and reporting bad input through fail. loadScenario reads the top-level timing
 * and mode settings, then hands each track, its plug-in chain, parameter settings and changes, the
 * optional mix and the optional plot to the helper parsers in the anonymous namespace. Each spec
 * struct starts from its own field defaults, so any property left out of the JSON keeps that
 * default. pieceAt, the other exported function, turns a repeating list of piece sizes into the
 * length of the piece that starts at a timeline position.
 */
#include "tools/host/Scenario.h"

#include "tools/host/HostError.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrova::host
{
namespace
{
// An absent or empty property gives a default juce::File, which callers compare against
// juce::File() to mean "not given"; any other text is resolved against base.
juce::File pathProperty (const juce::var& o, const char* name, const juce::File& base)
{
    const auto s = o.getProperty (name, {}).toString();
    return s.isEmpty() ? juce::File() : base.getChildFile (s);
}

// A missing or non-array value gives an empty list. Each entry must be a two-element array, but
// the start and end values are not checked for order or overlap here.
std::vector<std::pair<double, double>> parseSegments (const juce::var& v)
{
    std::vector<std::pair<double, double>> segments;

    if (auto* list = v.getArray())
        for (auto& seg : *list)
        {
            if (! seg.isArray() || seg.size() != 2)
                fail ("a segment is [startSeconds, endSeconds]");

            // For example, [[0.5, 2]] yields the single pair (0.5, 2.0).
            segments.emplace_back ((double) seg[0], (double) seg[1]);
        }

    return segments;
}

// The type defaults to "silence", and every other field keeps its SignalSpec default when absent.
// The file path is resolved for every type, but only "wav" requires that it exist.
SignalSpec parseSignal (const juce::var& o, const juce::File& base)
{
    SignalSpec s;
    s.type = o.getProperty ("type", "silence").toString();
    s.levelDb = o.getProperty ("levelDb", s.levelDb);
    s.frequency = o.getProperty ("frequency", s.frequency);
    s.file = pathProperty (o, "file", base);
    s.startSeconds = o.getProperty ("startSeconds", s.startSeconds);
    s.segments = parseSegments (o.getProperty ("segments", {}));
    s.rampMs = o.getProperty ("rampMs", s.rampMs);
    // The value is read as a 64-bit integer and then cut to 32 bits, so only the low 32 bits
    // survive. For example, 4294967297 becomes seed 1.
    s.seed = (juce::uint32) (juce::int64) o.getProperty ("seed", (juce::int64) s.seed);

    static const juce::StringArray types { "silence", "dc", "sine", "noise", "voice", "music", "wav" };

    if (! types.contains (s.type))
        fail ("unknown input type \"" + s.type + "\" (one of " + types.joinIntoString (", ") + ")");

    if (s.startSeconds < 0.0)
        fail ("startSeconds must not be negative");

    if (s.type == "wav" && ! s.file.existsAsFile())
        fail ("input WAV not found: " + s.file.getFullPathName());

    return s;
}

// Object keys become parameter ids in the object's property order. A string gives text form,
// {"normalised": x} gives normalised form, and a number or bool fills number while leaving form at
// its default. A missing or non-object value gives an empty list.
std::vector<ParameterSetting> parseParameters (const juce::var& v)
{
    std::vector<ParameterSetting> list;

    if (auto* obj = v.getDynamicObject())
        for (auto& prop : obj->getProperties())
        {
            ParameterSetting p;
            p.id = prop.name.toString();

            if (prop.value.isString())
            {
                p.form = ParameterSetting::Form::text;
                p.text = prop.value.toString();
            }
            else if (prop.value.isObject() && prop.value.hasProperty ("normalised"))
            {
                p.form = ParameterSetting::Form::normalised;
                p.number = prop.value.getProperty ("normalised", 0.0);
            }
            else if (prop.value.isInt() || prop.value.isDouble() || prop.value.isInt64() || prop.value.isBool())
            {
                // A bool converts to a number here, so true becomes 1 and false becomes 0.
                p.number = prop.value;
            }
            else
            {
                fail ("parameter \"" + p.id + "\": give a number, a text or {\"normalised\": x}");
            }

            list.push_back (p);
        }

    return list;
}

// Each entry becomes either a stopped change or a timed change. afterPass is tested first, so an
// object that carries both afterPass and seconds counts as a stopped change.
void parseChanges (const juce::var& v, const juce::String& trackName, PluginSpec& spec)
{
    auto& changes = spec.changes;

    if (auto* list = v.getArray())
        for (auto& c : *list)
        {
            if (c.isObject() && c.hasProperty ("afterPass"))
            {
                StoppedChange stopped;
                stopped.afterPass = c.getProperty ("afterPass", 0);
                stopped.parameters = parseParameters (c.getProperty ("parameters", {}));

                if (stopped.afterPass < 0)
                    fail ("track \"" + trackName + "\": a change's afterPass must not be negative");

                spec.stoppedChanges.push_back (std::move (stopped));
                continue;
            }

            if (! c.isObject() || ! c.hasProperty ("seconds"))
                fail ("track \"" + trackName + "\": a change is {\"seconds\": s, \"parameters\": {...}}"
                      " or {\"afterPass\": n, \"parameters\": {...}}");

            TimedChange change;
            change.seconds = c.getProperty ("seconds", 0.0);
            change.parameters = parseParameters (c.getProperty ("parameters", {}));

            if (change.seconds < 0.0)
                fail ("track \"" + trackName + "\": a change's seconds must not be negative");

            changes.push_back (std::move (change));
        }

    // The stable sort orders timed changes by time but keeps changes that share a time in their
    // written order. Stopped changes stay in file order.
    std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.seconds < b.seconds; });
}

// index only feeds the default name, so an unnamed third track is called "track2".
TrackSpec parseTrack (const juce::var& o, const juce::File& base, int index)
{
    TrackSpec t;
    t.name = o.getProperty ("name", "track" + juce::String (index)).toString();
    t.input = parseSignal (o.getProperty ("input", {}), base);
    t.output = pathProperty (o, "output", base);
    t.inputCopy = pathProperty (o, "inputCopy", base);
    // The channel count defaults to 2 (stereo) and must be 1 or 2.
    t.channels = o.getProperty ("channels", 2);

    if (t.channels < 1 || t.channels > 2)
        fail ("track \"" + t.name + "\": channels must be 1 or 2");

    if (auto* chain = o.getProperty ("plugins", {}).getArray())
        for (auto& p : *chain)
        {
            PluginSpec spec;
            spec.bundle = pathProperty (p, "bundle", base);
            spec.parameters = parseParameters (p.getProperty ("parameters", {}));
            parseChanges (p.getProperty ("changes", {}), t.name, spec);
            spec.restoreState = pathProperty (p, "restoreState", base);
            spec.saveState = pathProperty (p, "saveState", base);

            // Every plug-in needs a bundle. A restoreState file must already exist, whereas the
            // saveState path is not checked.
            if (spec.bundle == juce::File())
                fail ("track \"" + t.name + "\": a plug-in needs a \"bundle\"");

            if (spec.restoreState != juce::File() && ! spec.restoreState.existsAsFile())
                fail ("track \"" + t.name + "\": state to restore not found: " + spec.restoreState.getFullPathName());

            t.chain.push_back (std::move (spec));
        }

    return t;
}

// "clock" is the only string accepted. Any other value converts to bool: true gives transport and
// false gives none. The caller passes true as the default, so a missing playHead means transport.
PlayHeadKind parsePlayHead (const juce::var& v)
{
    if (v.isString())
    {
        if (v.toString() == "clock")
            return PlayHeadKind::clock;
        fail ("playHead must be true, false or \"clock\"");
    }
    return (bool) v ? PlayHeadKind::transport : PlayHeadKind::none;
}

// Only the two exact strings are accepted. The caller supplies "mix" when the property is absent.
LatencyCompensation parseLatencyCompensation (const juce::var& v)
{
    if (v.toString() == "mix")
        return LatencyCompensation::mix;
    if (v.toString() == "readAhead")
        return LatencyCompensation::readAhead;
    fail ("latencyCompensation must be \"mix\" or \"readAhead\"");
}

// Absent pieces give an empty vector. Otherwise the value is one size or a non-empty list of
// sizes, each a whole number from 1 to 65536. For example, [256, 64] is accepted, while 2.5 or []
// is rejected.
std::vector<int> parsePieces (const juce::var& v)
{
    std::vector<int> pieces;
    const auto add = [&pieces] (const juce::var& size)
    {
        if (! (size.isInt() || size.isInt64() || size.isDouble()) || (double) size < 1.0 || (double) size > 65536.0
            || (double) size != std::floor ((double) size))
            fail ("pieces is a size from 1 to 65536 or a list of such sizes");
        pieces.push_back ((int) size);
    };

    if (v.isVoid())
        return pieces;

    if (auto* sizes = v.getArray())
    {
        if (sizes->isEmpty())
            fail ("pieces is a size from 1 to 65536 or a list of such sizes");
        for (auto& size : *sizes)
            add (size);
    }
    else
    {
        add (v);
    }

    return pieces;
}

// Series fields default to the "outputDb" measure and a fixed colour string. markDb is assigned
// only when the key is present, so a series with no mark can be told apart from a mark at 0 dB.
PlotSpec parsePlot (const juce::var& o, const juce::File& base)
{
    PlotSpec p;
    p.file = pathProperty (o, "file", base);
    p.title = o.getProperty ("title", {}).toString();
    p.windowMs = o.getProperty ("windowMs", p.windowMs);

    if (auto* list = o.getProperty ("series", {}).getArray())
        for (auto& s : *list)
        {
            PlotSeries series;
            series.label = s.getProperty ("label", {}).toString();
            series.track = s.getProperty ("track", {}).toString();
            series.measure = s.getProperty ("measure", "outputDb").toString();
            series.minus = s.getProperty ("minus", {}).toString();
            series.colour = s.getProperty ("colour", "ff2f80ed").toString();
            series.minDb = s.getProperty ("minDb", series.minDb);
            series.maxDb = s.getProperty ("maxDb", series.maxDb);
            series.markLabel = s.getProperty ("markLabel", {}).toString();

            if (s.hasProperty ("markDb"))
                series.markDb = (double) s.getProperty ("markDb", 0.0);
            p.series.push_back (series);
        }

    return p;
}
} // namespace

// The sizes repeat with a period equal to their sum. The loop finds the end of the piece that
// contains position and clamps it to blockEnd. For example, with pieces [3, 5], position 10 and
// blockEnd 16: the period is 8, cut starts at 8, adding 3 gives 11, which is past 10, so the
// result is 1. pieces must not be empty, because the period is used as a divisor.
int pieceAt (const std::vector<int>& pieces, juce::int64 position, juce::int64 blockEnd)
{
    const auto period = std::accumulate (pieces.begin(), pieces.end(), juce::int64 { 0 });
    const auto intoPeriod = position % period;
    auto cut = position - intoPeriod;

    for (auto size : pieces)
        if ((cut += size) > position)
            break;

    return (int) (std::min (cut, blockEnd) - position);
}

// Parses and checks the whole file, calling fail with a readable message on the first problem
// found.
Scenario loadScenario (const juce::File& file)
{
    if (! file.existsAsFile())
        fail ("scenario not found: " + file.getFullPathName());

    juce::var root;
    const auto parsed = juce::JSON::parse (file.loadFileAsString(), root);

    if (parsed.failed() || ! root.isObject())
        fail ("scenario is not a JSON object: " + parsed.getErrorMessage());

    // Relative paths in tracks, plug-ins, the mix and the plot all resolve against the scenario's
    // own folder.
    const auto base = file.getParentDirectory();
    Scenario s;
    s.sampleRate = root.getProperty ("sampleRate", s.sampleRate);
    s.blockSize = root.getProperty ("blockSize", s.blockSize);
    s.seconds = root.getProperty ("seconds", s.seconds);
    s.startSample = (juce::int64) root.getProperty ("startSample", s.startSample);
    s.playHead = parsePlayHead (root.getProperty ("playHead", true));
    s.realtime = root.getProperty ("realtime", s.realtime);
    // paced is read after realtime and takes realtime's value as its default, so the two lines
    // must stay in this order.
    s.paced = root.getProperty ("paced", s.realtime);
    s.passes = root.getProperty ("passes", s.passes);
    s.prepareAgain = root.getProperty ("prepareAgain", s.prepareAgain);
    s.settleMs = root.getProperty ("settleMs", s.settleMs);
    s.stoppedProcessingMs = root.getProperty ("stoppedProcessingMs", s.stoppedProcessingMs);
    s.latencyCompensation = parseLatencyCompensation (root.getProperty ("latencyCompensation", "mix"));
    s.pieces = parsePieces (root.getProperty ("pieces", {}));

    // This block applies only when awaitLatency is an object, and beforePass and samples each
    // default to 0.
    if (const auto await = root.getProperty ("awaitLatency", {}); await.isObject())
        s.awaitLatency = LatencyAwait { await.getProperty ("beforePass", 0), await.getProperty ("samples", 0) };

    // shuffleSeed is set only when present, so it can stay unset. The value is cut to its low 32
    // bits in the same way as a signal seed.
    if (root.hasProperty ("shuffleSeed"))
        s.shuffleSeed = (juce::uint32) (juce::int64) root.getProperty ("shuffleSeed", 0);

    if (s.sampleRate < 8000.0 || s.sampleRate > 384000.0)
        fail ("sampleRate must be from 8000 to 384000");

    if (s.blockSize < 1 || s.blockSize > 65536)
        fail ("blockSize must be from 1 to 65536");

    // settleMs and stoppedProcessingMs may be zero, but passes must be at least 1.
    if (s.passes < 1 || s.settleMs < 0 || s.stoppedProcessingMs < 0)
        fail ("passes must be at least 1, settleMs and stoppedProcessingMs not negative");

    // Tracks are parsed in array order, and the loop index becomes each track's default name.
    if (auto* tracks = root.getProperty ("tracks", {}).getArray())
        for (int i = 0; i < tracks->size(); ++i)
            s.tracks.push_back (parseTrack (tracks->getReference (i), base, i));

    // A missing "tracks" property, a non-array value or an empty array all end up here.
    if (s.tracks.empty())
        fail ("a scenario needs at least one track");

    // The mix is set only when given as an object. Its track names are stored as written and are
    // not matched against the parsed tracks here.
    if (auto mix = root.getProperty ("mix", {}); mix.isObject())
    {
        MixSpec m;
        m.file = pathProperty (mix, "file", base);
        if (auto* names = mix.getProperty ("tracks", {}).getArray())
            for (auto& n : *names)
                m.tracks.add (n.toString());
        s.mix = m;
    }

    if (auto plot = root.getProperty ("plot", {}); plot.isObject())
        s.plot = parsePlot (plot, base);

    return s;
}
} // namespace kestrova::host
