#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace kestrova::host
{
class ChildProcess;
}

namespace kestrova::test
{
enum class Bundle { receiverXenra, sendXenra, receiver, send };

// The .vst3 folder of a built bundle.
juce::File bundlePath (Bundle b);

// The .vst3 folder of the probe plug-in that checks the host itself (SnapshotProbePlugin.cpp).
juce::File probeBundlePath();

struct HostRun
{
    int exitCode = -1;
    juce::String output; // stdout; its stderr goes to the test's own
    bool finished = false;
};

// How long a run may take before it is ended as hung: generous, since on a busy machine (and under
// Wine, where every start of a program goes through one server) starting alone can take a minute.
inline constexpr int hostRunLimitMs = 240000;

// Runs kestrova_host with a fresh KESTROVA_SHM_PREFIX, so that no run meets a user's plug-ins
// or another test's.
HostRun runHost (const juce::StringArray& args, int timeoutMs = hostRunLimitMs);

// kestrova_host processes started one at a time on one fresh KESTROVA_SHM_PREFIX; any still
// running when the group goes are killed.
class HostGroup
{
public:
    HostGroup();
    ~HostGroup();

    HostGroup (const HostGroup&) = delete;
    HostGroup& operator= (const HostGroup&) = delete;

    const juce::String& shmPrefix() const { return prefix; }

    // Starts kestrova_host with these arguments; returns its number in the group.
    size_t start (const juce::StringArray& args);

    // Ends it at once, as a crash would (SIGKILL; TerminateProcess on Windows).
    void kill (size_t process);

    // Waits for it to end, reading its stdout, for at most timeoutMs (then kills it).
    HostRun finish (size_t process, int timeoutMs = hostRunLimitMs);

private:
    juce::String prefix;
    std::vector<std::unique_ptr<host::ChildProcess>> processes;
};

// Starts several kestrova_host processes at once (each with its own arguments) on one shared
// prefix and waits for all of them.
std::vector<HostRun> runHostsTogether (const std::vector<juce::StringArray>& argLists, int timeoutMs = hostRunLimitMs);

// A unique [A-Za-z0-9_] prefix for this process and call.
juce::String freshShmPrefix();

// A fresh, empty folder of this process's own under the system temp folder, removed by the
// destructor (kept when KESTROVA_KEEP_TEST_FILES is set).
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& path() const { return folder; }

private:
    juce::File folder;
};

// The VST3 parameter id under which JUCE's wrapper publishes a string parameter ID.
juce::String vst3IdFor (const juce::String& stringId);

// `info` of a bundle, parsed (cached per bundle for the test process).
juce::var bundleInfo (Bundle b);

// Reads a WAV written by the host; an empty buffer when it cannot be read.
juce::AudioBuffer<float> readWav (const juce::File& file);
} // namespace kestrova::test

namespace kestrova::test
{
// JSON object literal for scenario files: obj ({ { "type", "sine" }, { "levelDb", -6 } }).
juce::var obj (std::initializer_list<std::pair<const char*, juce::var>> properties);
juce::var list (std::initializer_list<juce::var> items);

// Writes the scenario into the folder and returns its path.
juce::File writeScenario (const ScratchFolder& folder, const juce::var& scenario, const juce::String& name = "scenario.json");

// Runs `render` on a scenario file (extra arguments appended) and parses the report it writes.
struct RenderResult
{
    HostRun run;
    juce::var report;
};
RenderResult renderScenario (const ScratchFolder& folder, const juce::File& scenario, const juce::StringArray& extraArgs = {});

// Latency of plug-in `plugin` on track `track` for `pass` from a render report.
int reportedLatency (const juce::var& report, const juce::String& track, int plugin, int pass, const char* when);
} // namespace kestrova::test
