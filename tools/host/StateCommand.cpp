/*
 * Loads one VST3 bundle and prepares it, then for each state file restores the wrapped bytes,
 * plays a 1 kHz sine through the plug-in and records finiteness, peak and parameter values.
 * Loading, restoring, reading parameters and teardown go through callOnMessageThread, while play
 * calls processBlock on the calling thread. The sine's phase carries across files and into the
 * optional long block. A single JSON object is printed to stdout at the end, and progress and
 * errors go to stderr.
 */
#include "tools/host/StateCommand.h"

#include "tools/host/CommandLine.h"
#include "tools/host/MessageThread.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/PluginParameters.h"

#include <cmath>
#include <iostream>

namespace kestrova::host
{
namespace
{
// JUCE's VST3 hosting keeps a plug-in's state as its own XML around the component's bytes: wrapped
// this way, the bytes reach the plug-in's IComponent::setState unchanged.
juce::MemoryBlock asHostedState (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    // copyXmlToBinary puts JUCE's binary header around the XML, the form that setStateInformation
    // reads back.
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

struct PlayedAudio
{
    bool finite = true;
    float peak = 0.0f;
};

PlayedAudio play (juce::AudioPluginInstance& p, int numBlocks, int blockSize, double sampleRate, int64_t& phase)
{
    PlayedAudio played;
    // One buffer serves as both input and output, sized to the wider bus, and every channel
    // carries the same sine.
    juce::AudioBuffer<float> buffer (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    // Phase step per sample for 1 kHz: at 48 kHz this is 2π/48, so one cycle every 48 samples.
    const auto step = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;

    for (int b = 0; b < numBlocks; ++b)
    {
        // phase is the caller's running sample count, so the sine continues across blocks and
        // calls without a jump.
        for (int i = 0; i < blockSize; ++i, ++phase)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, 0.5f * (float) std::sin (step * (double) phase));

        p.processBlock (buffer, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = buffer.getSample (c, i);
                // One non-finite sample makes finite false for the rest of the run, and such
                // samples are kept out of the peak so it stays a number.
                played.finite = played.finite && std::isfinite (s);
                played.peak = std::isfinite (s) ? std::max (played.peak, std::abs (s)) : played.peak;
            }
    }

    return played;
}

juce::var describe (const PlayedAudio& played)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("finite", played.finite);
    o->setProperty ("peak", played.peak);
    return juce::var (o);
}
} // namespace

int runStateCommand (const juce::StringArray& args)
{
    CommandLine cl (args);
    const auto bundlePath = cl.positional (0);
    const auto sampleRate = cl.doubleOption ("--sample-rate", 48000.0);
    const auto blockSize = cl.intOption ("--block", 512);
    const auto numBlocks = cl.intOption ("--blocks", 8);
    const auto longBlock = cl.intOption ("--long-block", 0);

    // The bundle and at least one state file are required; usage errors exit with 2, and load or
    // read failures exit with 1.
    if (bundlePath.isEmpty() || cl.positional (1).isEmpty())
    {
        std::cerr << "usage: kestrova_host state BUNDLE.vst3 STATE_FILE... [--sample-rate SR] [--block N] [--blocks N]"
                     " [--long-block N]\n";
        return 2;
    }

    LoadedPlugin plugin;
    auto result = juce::Result::ok();

    // result is written inside the lambda and checked below, so a load failure is reported from
    // this thread.
    callOnMessageThread ([&]
    {
        result = loadVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath), sampleRate, blockSize,
                                 plugin);

        if (result.wasOk())
        {
            plugin.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin.instance->prepareToPlay (sampleRate, blockSize);
        }
    });

    if (result.failed())
    {
        std::cerr << "kestrova_host: " << result.getErrorMessage() << "\n";
        return 1;
    }

    auto& p = *plugin.instance;
    juce::Array<juce::var> results;
    int64_t phase = 0;

    for (int i = 1; cl.positional (i).isNotEmpty(); ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (cl.positional (i));
        juce::MemoryBlock bytes;

        // An unreadable file ends the whole run, and no JSON is printed for the files already
        // played.
        if (! file.loadFileAsData (bytes))
        {
            std::cerr << "kestrova_host: cannot read " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cerr << "state " << file.getFileName() << " (" << (int) bytes.getSize() << " bytes)\n";
        const auto hosted = asHostedState (bytes);
        callOnMessageThread ([&] { p.setStateInformation (hosted.getData(), (int) hosted.getSize()); });
        const auto played = play (p, numBlocks, blockSize, sampleRate, phase);

        auto entry = describe (played);
        entry.getDynamicObject()->setProperty ("state", file.getFileName());
        // Parameters are read after playing, so they show the state as the audio run left it.
        callOnMessageThread ([&] { entry.getDynamicObject()->setProperty ("parameters", parameterValues (p)); });
        results.add (entry);
    }

    auto* report = new juce::DynamicObject();
    report->setProperty ("results", results);

    // The long block uses a block size larger than the one given to prepareToPlay and continues
    // the sine's phase.
    if (longBlock > 0)
        report->setProperty ("longBlock", describe (play (p, 1, longBlock, sampleRate, phase)));

    callOnMessageThread ([&]
    {
        p.releaseResources();
        plugin.instance.reset();
    });

    std::cout << juce::JSON::toString (juce::var (report), false) << std::endl;
    return 0;
}
} // namespace kestrova::host
