#pragma once

#include <juce_core/juce_core.h>

namespace kestrova::host
{
// "--name value" options and positional arguments of one sub-command.
class CommandLine
{
public:
    explicit CommandLine (const juce::StringArray& args) : args (args) {}

    juce::String option (const juce::String& name, const juce::String& fallback = {}) const
    {
        const auto i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    }

    bool has (const juce::String& name) const { return args.contains (name); }
    int intOption (const juce::String& name, int fallback) const { return has (name) ? option (name).getIntValue() : fallback; }
    double doubleOption (const juce::String& name, double fallback) const { return has (name) ? option (name).getDoubleValue() : fallback; }

    // The n-th argument that is neither an option nor an option's value.
    juce::String positional (int n) const
    {
        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i].startsWith ("--"))
            {
                ++i;
                continue;
            }

            if (n-- == 0)
                return args[i];
        }

        return {};
    }

private:
    juce::StringArray args;
};
} // namespace kestrova::host
