#include "tools/host/PluginLoader.h"

#include "tools/host/CommandLine.h"
#include "tools/host/MessageThread.h"

#include <cstdlib>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace kestrova::host
{
juce::File bundleForPath (const juce::File& path)
{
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

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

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
        ::setenv ("KESTROVA_SHM_PREFIX", cl.option ("--shm-prefix").toRawUTF8(), 1);

    juce::PluginDescription description;
    auto result = juce::Result::ok();
    callOnMessageThread ([&]
    {
        result = scanVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (cl.positional (0)), description);
    });

    if (result.failed())
    {
        std::cerr << "kestrova_host: " << result.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << description.createXml()->toString (juce::XmlElement::TextFormat().singleLine()) << std::endl;
    return 0;
}

juce::Result scanVst3BundlesOutOfProcess (const std::vector<juce::File>& bundles, std::vector<juce::PluginDescription>& out)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto prefix = "scan" + juce::String ((int) ::getpid()) + "_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    std::vector<std::unique_ptr<juce::ChildProcess>> scans;

    for (auto& bundle : bundles)
    {
        scans.push_back (std::make_unique<juce::ChildProcess>());

        if (! scans.back()->start (juce::StringArray { self, "describe", bundle.getFullPathName(), "--shm-prefix", prefix },
                                   juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return juce::Result::fail ("cannot start a scan of " + bundle.getFullPathName());
    }

    out.clear();

    for (size_t i = 0; i < scans.size(); ++i)
    {
        // Read before waiting, so a child never blocks on a full pipe; the exit code is only
        // known once the child has been waited for.
        const auto output = scans[i]->readAllProcessOutput();
        const auto finished = scans[i]->waitForProcessToFinish (30000);
        const auto xml = juce::parseXML (output.fromFirstOccurrenceOf ("<PLUGIN", true, false));
        juce::PluginDescription description;

        if (! finished || scans[i]->getExitCode() != 0 || xml == nullptr || ! description.loadFromXml (*xml))
        {
            const auto message = output.fromFirstOccurrenceOf ("kestrova_host: ", false, false).trim();
            return juce::Result::fail (message.isNotEmpty() ? message : "cannot scan " + bundles[i].getFullPathName());
        }

        out.push_back (description);
    }

    return juce::Result::ok();
}

void waitForLatencyReports (const std::vector<juce::AudioPluginInstance*>& plugins)
{
    std::vector<int> last;
    int stableFor = 0;

    for (int polls = 0; polls < 200 && stableFor < 10; ++polls)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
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
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        const void* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component != nullptr ? LoadedModule::containing (*static_cast<const void* const*> (visitor.component))
                                        : LoadedModule {};
}
} // namespace kestrova::host
