/*
 * Helpers that locate the built bundles, start kestrova_host child processes and collect their
 * results for the tests. Each run goes through a HostGroup, which sets KESTROVA_SHM_PREFIX before
 * every start, keeps the child handles, and kills the children it holds when it is destroyed.
 * runHost and runHostsTogether start all children first, then wait for each against one shared
 * deadline. ScratchFolder, readWav and the JSON builders serve render scenarios: a scenario is
 * written into the scratch folder, rendered, and the report file it produces is parsed.
 */
#include "tests/tools/HostProcess.h"

#include "platform/ProcessEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tools/host/ChildProcess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <map>
#include <cstdlib>

namespace kestrova::test
{
juce::File bundlePath (Bundle b)
{
    // Any value other than the first three maps to the send binary.
    const char* binary = b == Bundle::receiverXenra ? KESTROVA_RECEIVER_XENRA_BINARY
                       : b == Bundle::sendXenra     ? KESTROVA_SEND_XENRA_BINARY
                       : b == Bundle::receiver      ? KESTROVA_RECEIVER_BINARY
                                                    : KESTROVA_SEND_BINARY;
    // Name.vst3/Contents/<arch>/Name.so
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File probeBundlePath()
{
    return juce::File (KESTROVA_SNAPSHOT_PROBE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::String vst3IdFor (const juce::String& stringId)
{
    // The hash is masked to 31 bits and printed in decimal; for example a hash of -1 (0xffffffff)
    // becomes 2147483647.
    return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
}

juce::var bundleInfo (Bundle b)
{
    // Kept for the life of the process; a run whose output does not parse is cached too, so later
    // calls get the same value without starting the host again.
    static std::map<Bundle, juce::var> cache;

    if (auto it = cache.find (b); it != cache.end())
        return it->second;

    return cache[b] = juce::JSON::parse (runHost ({ "info", bundlePath (b).getFullPathName() }).output);
}

juce::String freshShmPrefix()
{
    static std::atomic<int> counter { 0 };
    // Process id, per-process counter and random hex digits, such as "kt4242_0_" followed by the
    // digits, so parallel test processes and repeated calls get different prefixes.
    return "kt" + juce::String (platform::currentProcessId()) + "_" + juce::String (counter++) + "_"
         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
}

HostGroup::HostGroup() : prefix (freshShmPrefix()) {}

HostGroup::~HostGroup()
{
    for (auto& p : processes)
        if (p != nullptr)
            p->kill();
}

size_t HostGroup::start (const juce::StringArray& args)
{
    // Set for each start: another group may have set its own since.
    platform::setEnvironmentVariable ("KESTROVA_SHM_PREFIX", prefix.toRawUTF8());
    // The host executable is the command's first element, followed by the caller's arguments.
    std::vector<std::string> command { KESTROVA_HOST_EXE };
    for (auto& arg : args)
        command.push_back (arg.toStdString());
    processes.push_back (host::ChildProcess::start (command));
    // The returned index is the position in processes; kill and finish look it up with at(), which
    // throws for an index the group never returned.
    return processes.size() - 1;
}

void HostGroup::kill (size_t process)
{
    if (auto& p = processes.at (process); p != nullptr)
        p->kill();
}

HostRun HostGroup::finish (size_t process, int timeoutMs)
{
    // A null process handle yields the defaults: not finished, exit code -1, no output.
    HostRun run;

    if (auto& p = processes.at (process); p != nullptr)
    {
        const auto finished = host::finishChild (*p, timeoutMs);
        run.finished = finished.finished;
        run.exitCode = finished.exitCode;
        run.output = juce::String::fromUTF8 (finished.output.data(), (int) finished.output.size());
    }

    return run;
}

std::vector<HostRun> runHostsTogether (const std::vector<juce::StringArray>& argLists, int timeoutMs)
{
    HostGroup group;
    // One deadline covers all children, so several hosts run together wait about timeoutMs in all,
    // not timeoutMs each.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (auto& args : argLists)
        group.start (args);

    std::vector<HostRun> runs;

    for (size_t i = 0; i < argLists.size(); ++i)
        runs.push_back (group.finish (i, juce::jmax (0, (int) deadline - (int) juce::Time::getMillisecondCounter())));

    return runs;
}

HostRun runHost (const juce::StringArray& args, int timeoutMs)
{
    return runHostsTogether ({ args }, timeoutMs).front();
}

// The folder is named kestrova_test_ plus six random characters, created inside the system temp
// folder.
ScratchFolder::ScratchFolder()
    : folder (juce::String (kestrova::testing::makeUniqueFolder (kestrova::testing::systemTempFolder(), "kestrova_test_")))
{
}

ScratchFolder::~ScratchFolder()
{
    // Only whether the variable is set matters, not its value.
    if (std::getenv ("KESTROVA_KEEP_TEST_FILES") == nullptr)
        folder.deleteRecursively();
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();

    // A missing file and a file that is not a readable WAV both give a buffer with no channels and
    // no samples.
    if (stream == nullptr)
        return {};

    // Passing true makes the reader own the released stream and delete it, also when opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
} // namespace kestrova::test

namespace kestrova::test
{
juce::var obj (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The DynamicObject is reference-counted, and the returned var takes it over.
    auto* o = new juce::DynamicObject();

    for (auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}

juce::var list (std::initializer_list<juce::var> items)
{
    juce::Array<juce::var> a;

    for (auto& v : items)
        a.add (v);

    // The Array converts to a var holding a JSON array.
    return a;
}

juce::File writeScenario (const ScratchFolder& folder, const juce::var& scenario, const juce::String& name)
{
    auto file = folder.file (name);
    // Overwrites any file of that name, so a reused name holds the last scenario written.
    file.replaceWithText (juce::JSON::toString (scenario));
    return file;
}

RenderResult renderScenario (const ScratchFolder& folder, const juce::File& scenario, const juce::StringArray& extraArgs)
{
    // The report is named after the scenario; for example case3.json gives case3_report.json in
    // the same folder.
    const auto report = folder.file (scenario.getFileNameWithoutExtension() + "_report.json");
    juce::StringArray args { "render", scenario.getFullPathName(), "--report", report.getFullPathName() };
    args.addArray (extraArgs);
    RenderResult r;
    r.run = runHost (args);
    // When the host stopped before writing a report, this parse gives no usable object, and
    // callers check run.exitCode first.
    r.report = juce::JSON::parse (report.loadFileAsString());
    return r;
}

int reportedLatency (const juce::var& report, const juce::String& track, int plugin, int pass, const char* when)
{
    // Takes the first track whose name matches and reads
    // tracks[i].plugins[plugin].passes[pass][when]; -1 when there is no tracks array or no such
    // track.
    if (auto* tracks = report["tracks"].getArray())
        for (auto& t : *tracks)
            if (t["name"].toString() == track)
                return (int) t["plugins"][plugin]["passes"][pass][when];

    return -1;
}
} // namespace kestrova::test
