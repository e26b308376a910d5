#include "tools/host/PluginLoader.h"

namespace kestrova::host
{
juce::File bundleForPath (const juce::File& path)
{
    for (auto f = path; f.getFullPathName().isNotEmpty() && f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.hasFileExtension ("vst3") && f.isDirectory())
            return f;

    return path;
}

juce::Result loadVst3Bundle (const juce::File& bundlePath, double sampleRate, int blockSize, LoadedPlugin& out)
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

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
        return juce::Result::fail ("could not create the plug-in in " + bundle.getFullPathName()
                                   + (error.isNotEmpty() ? ": " + error : juce::String()));

    out.description = *types.getFirst();
    out.instance = std::move (instance);
    return juce::Result::ok();
}
} // namespace kestrova::host
