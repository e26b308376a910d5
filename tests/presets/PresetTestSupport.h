#pragma once

#include "tests/support/StubProcessor.h"
#include "tests/support/TempFolder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace kestrova::test
{
// A fresh folder that no other test process can pick (mkdtemp), removed by the destructor.
class PrivateFolder
{
public:
    PrivateFolder() : made (kestrova::testing::makeUniqueFolder (kestrova::testing::systemTempFolder(), "kestrova-presets-"))
    {
        if (! made.empty())
            folder = juce::File (made);
    }
    ~PrivateFolder()
    {
        if (! made.empty())
            kestrova::testing::removeFolderTree (made);
    }

    const juce::File& path() const { return folder; }

private:
    std::string made;
    juce::File folder;
};

// A processor with nothing but a parameter tree: a few switches and ranges with known defaults.
class ParameterHolder : public StubProcessor
{
public:
    explicit ParameterHolder (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : StubProcessor ("holder"), tree (*this, nullptr, "Parameters", std::move (layout))
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout smallLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "attack", 1 }, "Attack",
                                                                 juce::NormalisableRange<float> (1.0f, 500.0f), 70.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "amount", 1 }, "Amount",
                                                                 juce::NormalisableRange<float> (0.0f, 40.0f), 12.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "threshold", 1 }, "Threshold",
                                                                 juce::NormalisableRange<float> (-60.0f, 0.0f), -30.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "eq_carve", 1 }, "Carve", false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "lookahead", 1 }, "Lookahead",
                                                                  juce::StringArray { "OFF", "50 ms", "100 ms" }, 0));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
        return layout;
    }

    float value (const char* id) { return tree.getParameter (id)->getValue(); }
    void set (const char* id, float normalised) { tree.getParameter (id)->setValueNotifyingHost (normalised); }

    juce::AudioProcessorValueTreeState tree;
};

// Lowers this process's address-space limit to what it uses now plus headroom, for as long as it
// lives: a read that runs away then fails within the headroom instead of taking the machine's
// memory.
class AddressSpaceCap
{
public:
    explicit AddressSpaceCap (rlim_t headroomBytes)
    {
        long pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;

        if (::getrlimit (RLIMIT_AS, &saved) != 0 || pages <= 0)
            return;

        auto capped = saved;
        capped.rlim_cur = std::min<rlim_t> (saved.rlim_max, (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + headroomBytes);
        active = ::setrlimit (RLIMIT_AS, &capped) == 0;
    }

    ~AddressSpaceCap()
    {
        if (active)
            ::setrlimit (RLIMIT_AS, &saved);
    }

private:
    rlimit saved {};
    bool active = false;
};

// The most this process has held in memory so far.
inline long peakResidentKb()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace kestrova::test
