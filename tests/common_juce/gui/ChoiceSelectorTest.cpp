#include "common/gui/ChoiceSelectorComponent.h"

#include <gtest/gtest.h>

#include <thread>

namespace juce
{
// The framework's own message pump on Linux (what its plug-in message thread runs).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestrova::test
{
namespace
{
using common::gui::ReceiverSelectorComponent;
using common::gui::SendSelectorComponent;

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A processor with nothing but the bound choice parameter, and the host's view of it.
class ChoiceProcessor : public juce::AudioProcessor
{
public:
    explicit ChoiceProcessor (const juce::String& id)
        : tree (*this, nullptr, "Parameters",
                { std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id,
                                                                juce::StringArray { "1", "2", "3", "4" }, 0) })
    {
        addListener (&host);
    }
    ~ChoiceProcessor() override { removeListener (&host); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree.getParameter (id); }

    const juce::String getName() const override { return "choice"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
    juce::StringArray hostLog;

private:
    struct Host : juce::AudioProcessorListener
    {
        explicit Host (juce::StringArray& hostLog) : log (hostLog) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
        {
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

// Which buttons are lit, as "0010".
juce::String litButtons (common::gui::ChoiceSelectorComponent& selector)
{
    juce::String lit;
    for (int i = 0; i < 4; ++i)
        lit << (selector.getButton (i).getToggleState() ? "1" : "0");
    return lit;
}

struct ButtonListenerCount : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++calls; }
    void buttonStateChanged (juce::Button*) override {}
    int calls = 0;
};

TEST (ChoiceSelector, NamesAndColumns)
{
    ChoiceProcessor processor ("receiver");
    processor.parameter ("receiver").setValueNotifyingHost (2.0f / 3.0f);
    ReceiverSelectorComponent selector (processor.tree, "receiver");

    for (const int width : { 249, 250 })
    {
        selector.setSize (width, 60);
        const int xs[] = { 4, 65, 126, 187 };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (selector.getLabel (i).getBounds(), juce::Rectangle<int> (xs[i], 4, 57, 20)) << width;
            EXPECT_EQ (selector.getButton (i).getBounds(), juce::Rectangle<int> (xs[i], 24, 57, 32)) << width;
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (selector.getButton (i).getName(), "Receiver" + juce::String (i));
        EXPECT_EQ (selector.getButton (i).getRadioGroupId(), 1001);
        EXPECT_EQ (selector.getLabel (i).getName(), "label" + juce::String (i));
        EXPECT_EQ (selector.getLabel (i).getText(), juce::String (i + 1));
    }
    // A new selector shows the parameter's current choice.
    EXPECT_EQ (litButtons (selector), "0010");
    EXPECT_EQ (selector.getLabel (2).getText(), "3");

    ChoiceProcessor sendProcessor ("bus");
    SendSelectorComponent sendSelector (sendProcessor.tree, "bus");
    EXPECT_EQ (sendSelector.getButton (3).getName(), "Send3");
    EXPECT_EQ (litButtons (sendSelector), "1000");
}

TEST (ChoiceSelector, ClickSetsTheParameterInsideAGesture)
{
    ChoiceProcessor processor ("bus");
    SendSelectorComponent selector (processor.tree, "bus");

    selector.getButton (3).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (processor.hostLog.joinIntoString (","), "begin,value 1.00,end");
    EXPECT_EQ (litButtons (selector), "0001");

    processor.hostLog.clear();
    selector.getButton (0).triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (processor.hostLog.joinIntoString (","), "begin,value 0.00,end");
    EXPECT_EQ (litButtons (selector), "1000");
}

TEST (ChoiceSelector, ParameterChangedOnAnotherThreadLightsItsButtonOnTheMessageThread)
{
    ChoiceProcessor processor ("receiver");
    ReceiverSelectorComponent selector (processor.tree, "receiver");
    ButtonListenerCount listener;
    for (int i = 0; i < 4; ++i)
        selector.getButton (i).addListener (&listener);

    std::thread automation ([&] { processor.parameter ("receiver").setValueNotifyingHost (1.0f); });
    automation.join();
    EXPECT_EQ (selector.getCurrentIndex(), 3);
    EXPECT_EQ (litButtons (selector), "1000"); // nothing touched off the message thread

    dispatchPendingMessages();
    EXPECT_EQ (litButtons (selector), "0001");
    EXPECT_EQ (listener.calls, 0);
    for (int i = 0; i < 4; ++i)
        selector.getButton (i).removeListener (&listener);
}

TEST (ChoiceSelector, UpdatePendingWhenTheSelectorGoesNeverRuns)
{
    struct CountingSelector : ReceiverSelectorComponent
    {
        CountingSelector (juce::AudioProcessorValueTreeState& tree, int& updatesRun)
            : ReceiverSelectorComponent (tree, "receiver"), updates (updatesRun)
        {
        }
        void handleAsyncUpdate() override
        {
            ++updates;
            ReceiverSelectorComponent::handleAsyncUpdate();
        }
        int& updates;
    };

    ChoiceProcessor processor ("receiver");
    int updates = 0;
    auto selector = std::make_unique<CountingSelector> (processor.tree, updates);
    processor.parameter ("receiver").setValueNotifyingHost (1.0f / 3.0f);
    dispatchPendingMessages();
    ASSERT_EQ (updates, 1);

    std::thread automation ([&] { processor.parameter ("receiver").setValueNotifyingHost (1.0f); });
    automation.join();
    selector.reset();
    dispatchPendingMessages();
    EXPECT_EQ (updates, 1);
}

TEST (ChoiceSelector, WithoutItsParameterNothingIsLitOrChanged)
{
    ChoiceProcessor processor ("bus");
    ReceiverSelectorComponent selector (processor.tree, "receiver");
    EXPECT_EQ (litButtons (selector), "0000");
    selector.getButton (1).triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (processor.hostLog.isEmpty());
    EXPECT_EQ (processor.parameter ("bus").getValue(), 0.0f);
}
} // namespace
} // namespace kestrova::test
