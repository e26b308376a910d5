/*
 * Test processor whose value tree holds one choice parameter with four options. Its registered
 * listener logs what the host would see, in order, into hostLog: gesture begin and end, and each
 * value change.
 */
#pragma once

#include "tests/support/MessageLoop.h"
#include "tests/support/StubProcessor.h"

namespace kestrova::test
{
// A processor with nothing but the bound choice parameter, and the host's view of it.
class ChoiceProcessor : public StubProcessor
{
public:
    // The parameter id doubles as its name. The default index is 0, so a fresh processor reports
    // the first choice.
    explicit ChoiceProcessor (const juce::String& id)
        : StubProcessor ("choice"),
          tree (*this, nullptr, "Parameters",
                { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id,
                                                                juce::StringArray { "1", "2", "3", "4" }, 0) })
    {
        addListener (&host);
    }
    // Removes the listener that the constructor registered, before host is destroyed.
    ~ChoiceProcessor() override { removeListener (&host); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }

    juce::AudioProcessorValueTreeState tree;
    juce::StringArray hostLog;

private:
    struct Host : juce::AudioProcessorListener
    {
        explicit Host (juce::StringArray& hostLog) : log (hostLog) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
            // Logs the normalised value to two decimals, so index 3 of the four choices logs as
            // 1.00.
            log.add ("value " + juce::String (value, 2));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override
        {
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { log.add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { log.add ("end"); }
        juce::StringArray& log;
    };
    Host host { hostLog };
};
} // namespace kestrova::test
