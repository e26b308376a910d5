/*
 * Loads a bundle on the message thread, prepares it at the requested rate and block size, and
 * prints it as JSON. The object holds the plug-in description, bus layouts, latency before and
 * after preparing, and each parameter's index, ID, name, default and current value. All plug-in
 * work, including its release and destruction, happens inside the one message-thread call. Only
 * the finished string crosses back to be printed.
 */
#include "tools/host/InfoCommand.h"

#include "tools/host/CommandLine.h"
#include "tools/host/MessageThread.h"
#include "tools/host/PluginLoader.h"

#include <iostream>

namespace kestrova::host
{
// Casting to unsigned before masking keeps the low 31 bits, so the decimal string is never
// negative and at most 2147483647.
juce::String vst3ParamIdFor (const juce::String& stringId)
{
    return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
}

namespace
{
// Gives one object per bus in index order, or an empty array when that side has no buses.
juce::var describeBuses (juce::AudioProcessor& p, bool isInput)
{
    juce::Array<juce::var> buses;

    for (int i = 0; i < p.getBusCount (isInput); ++i)
    {
        auto* bus = p.getBus (isInput, i);
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", bus->getName());
        o->setProperty ("channels", bus->getNumberOfChannels());
        o->setProperty ("layout", bus->getCurrentLayout().getDescription());
        o->setProperty ("enabled", bus->isEnabled());
        buses.add (juce::var (o));
    }

    return buses;
}

juce::var describeParameters (juce::AudioPluginInstance& p)
{
    juce::Array<juce::var> list;

    for (auto* param : p.getParameters())
    {
        auto* o = new juce::DynamicObject();
        const auto def = param->getDefaultValue();
        o->setProperty ("index", param->getParameterIndex());

        // Only hosted parameters carry a string ID; the others are listed without "id".
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            o->setProperty ("id", hosted->getParameterID());

        // Names and texts are capped at 1024 characters.
        o->setProperty ("name", param->getName (1024));
        o->setProperty ("default", def);
        o->setProperty ("defaultText", param->getText (def, 1024));
        o->setProperty ("value", param->getValue());
        o->setProperty ("text", param->getCurrentValueAsText());
        o->setProperty ("steps", param->getNumSteps());
        o->setProperty ("automatable", param->isAutomatable());
        list.add (juce::var (o));
    }

    return list;
}
} // namespace

int runInfoCommand (const juce::StringArray& args)
{
    CommandLine cl (args);
    const auto bundlePath = cl.positional (0);
    // Neither value is checked or clamped; both go straight into the load and into prepareToPlay.
    const auto sampleRate = cl.doubleOption ("--sample-rate", 48000.0);
    const auto blockSize = cl.intOption ("--block", 512);

    if (bundlePath.isEmpty())
    {
        std::cerr << "usage: kestrova_host info BUNDLE.vst3 [--sample-rate SR] [--block N]\n";
        return 2;
    }

    juce::String json;
    auto result = juce::Result::ok();

    callOnMessageThread ([&]
    {
        LoadedPlugin plugin;
        result = loadVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath),
                                 sampleRate, blockSize, plugin);

        if (result.failed())
            return;

        auto& p = *plugin.instance;
        // Latency is read both before and after prepareToPlay, since a plug-in may report a
        // different value once it knows the rate and block size.
        const auto latencyAtLoad = p.getLatencySamples();
        p.setPlayConfigDetails (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels(), sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);

        auto* o = new juce::DynamicObject();
        o->setProperty ("bundle", bundleForPath (juce::File (plugin.description.fileOrIdentifier)).getFullPathName());
        o->setProperty ("name", plugin.description.name);
        o->setProperty ("vendor", plugin.description.manufacturerName);
        o->setProperty ("version", plugin.description.version);
        o->setProperty ("category", plugin.description.category);
        o->setProperty ("format", plugin.description.pluginFormatName);
        o->setProperty ("isInstrument", plugin.description.isInstrument);
        o->setProperty ("inputs", describeBuses (p, true));
        o->setProperty ("outputs", describeBuses (p, false));
        o->setProperty ("latencyAtLoad", latencyAtLoad);
        o->setProperty ("latencyPrepared", p.getLatencySamples());
        o->setProperty ("sampleRate", sampleRate);
        o->setProperty ("parameters", describeParameters (p));
        // false asks for the indented, multi-line form rather than a single line.
        json = juce::JSON::toString (juce::var (o), false);

        // Resources are released here, and the instance goes with the local LoadedPlugin when the
        // lambda ends, both still on the message thread.
        p.releaseResources();
    });

    // A failed load leaves json empty, so only the error is printed and the exit code is 1.
    if (result.failed())
    {
        std::cerr << "kestrova_host: " << result.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << json << std::endl;
    return 0;
}
} // namespace kestrova::host
