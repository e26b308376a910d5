/*
 * Turns VST3 bundle paths into plug-in descriptions and instances for the host. scanVst3Bundle
 * finds the bundle around a path and takes the first description that JUCE's VST3 format reports;
 * createVst3Instance builds an instance from a description, and loadVst3Bundle chains the two.
 * scanVst3BundlesOutOfProcess starts this executable's describe command once per bundle and reads
 * each child's single-line XML back in bundle order.
 */
#include "tools/host/PluginLoader.h"

#include "platform/ProcessEnvironment.h"

#include "tools/host/ChildProcess.h"
#include "tools/host/CommandLine.h"
#include "tools/host/MessageThread.h"

#include <cstdlib>
#include <iostream>
#include <thread>

namespace kestrova::host
{
juce::File bundleForPath (const juce::File& path)
{
    // Walks up from the path itself and stops at an empty path or at the root, which is its own
    // parent. For example, /x/A.vst3/Contents/x86_64-linux/A.so gives /x/A.vst3, and a path with
    // no .vst3 folder above it comes back unchanged.
    for (auto f = path; f.getFullPathName().isNotEmpty() && f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.hasFileExtension ("vst3") && f.isDirectory())
            return f;

    return path;
}

juce::Result scanVst3Bundle (const juce::File& bundlePath, juce::PluginDescription& out)
{
    const auto bundle = bundleForPath (bundlePath);

    if (! bundle.exists())
        return juce::Result::fail ("no such bundle: " + bundlePath.getFullPathName());

    if (! bundle.hasFileExtension ("vst3"))
        return juce::Result::fail ("not a .vst3 bundle: " + bundle.getFullPathName());

    // On Windows JUCE 7 opens a VST3 by its DLL, the bundle's Contents/x86_64-win/Name.vst3.
   #if JUCE_WINDOWS
    const auto module = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #else
    const auto module = bundle;
   #endif

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, module.getFullPathName());

    if (types.isEmpty())
        return juce::Result::fail ("bundle holds no loadable VST3 plug-in: " + bundle.getFullPathName());

    out = *types.getFirst();
    return juce::Result::ok();
}

juce::Result createVst3Instance (const juce::PluginDescription& description, double sampleRate, int blockSize,
                                 LoadedPlugin& out)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        return juce::Result::fail ("could not create the plug-in in " + description.fileOrIdentifier
                                   + (error.isNotEmpty() ? ": " + error : juce::String()));

    out.description = description;
    out.instance = std::move (instance);
    return juce::Result::ok();
}

juce::Result loadVst3Bundle (const juce::File& bundlePath, double sampleRate, int blockSize, LoadedPlugin& out)
{
    juce::PluginDescription description;
    const auto scanned = scanVst3Bundle (bundlePath, description);
    return scanned.failed() ? scanned : createVst3Instance (description, sampleRate, blockSize, out);
}

int runDescribeCommand (const juce::StringArray& args)
{
    CommandLine cl (args);

    // Before any plug-in opens a shared object: the prefix is read once.
    if (cl.has ("--shm-prefix"))
        platform::setEnvironmentVariable ("KESTROVA_SHM_PREFIX", cl.option ("--shm-prefix").toRawUTF8());

    juce::PluginDescription description;
    auto result = juce::Result::ok();
    callOnMessageThread ([&]
    {
        // A relative bundle path resolves against the working directory, and the scan runs on the
        // message thread as scanVst3Bundle requires.
        result = scanVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (cl.positional (0)), description);
    });

    if (result.failed())
    {
        std::cerr << "kestrova_host: " << result.getErrorMessage() << "\n";
        return 1;
    }

    // The description goes out as one line on stdout; the parent skips anything printed before the
    // first "<PLUGIN" and parses the rest.
    std::cout << description.createXml()->toString (juce::XmlElement::TextFormat().singleLine()) << std::endl;
    return 0;
}

juce::Result scanVst3BundlesOutOfProcess (const std::vector<juce::File>& bundles, std::vector<juce::PluginDescription>& out)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The process id plus a random number keeps this run's scans apart from those of other hosts
    // running at the same time.
    const auto prefix = "scan" + juce::String (platform::currentProcessId()) + "_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    std::vector<std::unique_ptr<ChildProcess>> scans;

    // Each scan says on our stderr why it failed.
    for (auto& bundle : bundles)
    {
        // Every child starts before any is awaited, so the scans run side by side; a child that
        // cannot start fails the scan at once.
        scans.push_back (ChildProcess::start ({ self.toStdString(), "describe", bundle.getFullPathName().toStdString(),
                                                "--shm-prefix", prefix.toStdString() }));

        if (scans.back() == nullptr)
            return juce::Result::fail ("cannot start a scan of " + bundle.getFullPathName());
    }

    out.clear();

    for (size_t i = 0; i < scans.size(); ++i)
    {
        // Generous: on a busy machine, and under Wine, a scan's start alone can take long.
        const auto run = finishChild (*scans[i], 120000);
        const auto output = juce::String::fromUTF8 (run.output.data(), (int) run.output.size());
        const auto xml = juce::parseXML (output.fromFirstOccurrenceOf ("<PLUGIN", true, false));
        juce::PluginDescription description;

        // A timeout, a nonzero exit or output without a loadable description fails the whole scan
        // and names the bundle; out then holds only the descriptions parsed so far.
        if (! run.finished || run.exitCode != 0 || xml == nullptr || ! description.loadFromXml (*xml))
            return juce::Result::fail ("cannot scan " + bundles[i].getFullPathName());

        out.push_back (description);
    }

    return juce::Result::ok();
}

void waitForLatencyReports (const std::vector<juce::AudioPluginInstance*>& plugins)
{
    std::vector<int> last;
    int stableFor = 0;

    // With plug-ins present, the first reading never equals the empty starting list, so a stable
    // result needs at least 11 polls (about 110 ms). With no plug-ins it needs 10 polls.
    for (int polls = 0; polls < 200 && stableFor < 10; ++polls)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // A round trip through the message thread, where the host takes latency reports, comes
        // before each reading.
        callOnMessageThread ([] {});
        std::vector<int> now;

        for (auto* p : plugins)
            now.push_back (p->getLatencySamples());

        stableFor = now == last ? stableFor + 1 : 0;
        last = std::move (now);
    }
}

// Its IComponent's vtable is part of the bundle.
LoadedModule bundleCodeOf (juce::AudioPluginInstance& plugin)
{
    // The visitor's VST3 callback runs only for a VST3 instance; for any other kind the pointer
    // stays null and an empty LoadedModule comes back.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        const void* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    // Reading the component's first word gives its vtable pointer, and that address is what
    // LoadedModule::containing is given.
    return visitor.component != nullptr ? LoadedModule::containing (*static_cast<const void* const*> (visitor.component))
                                        : LoadedModule {};
}

juce::var heapCallsReport (const HeapCalls& calls)
{
    auto* heap = new juce::DynamicObject();
    heap->setProperty ("allocations", (juce::int64) calls.allocations);
    heap->setProperty ("frees", (juce::int64) calls.frees);
    return juce::var (heap);
}
} // namespace kestrova::host
