/*
 * Tests the four-button choice selectors bound to a parameter of a ChoiceProcessor. It covers
 * layout and names, the initial sync from the parameter, and clicks forwarded to the host as
 * gestures. It also covers changes made on other threads, which reach the buttons only when
 * pending messages are dispatched. Each selector is built on the processor's tree with a parameter
 * id, and dispatchPendingMessages runs the queued updates before the buttons are checked.
 */
#include "common/gui/ChoiceSelectorComponent.h"
#include "tests/common_juce/gui/ChoiceProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrova::test
{
namespace
{
using common::gui::ReceiverSelectorComponent;
using common::gui::SendSelectorComponent;

// Which buttons are lit, as "0010".
juce::String litButtons (common::gui::ChoiceSelectorComponent& selector)
{
    // Builds one character per button, in button order: 1 when lit, 0 otherwise.
    juce::String lit;
    for (int i = 0; i < 4; ++i)
        lit << (selector.getButton (i).getToggleState() ? "1" : "0");
    return lit;
}

// Counts click notifications, to prove that lighting a button from a parameter update does not
// count as a click.
struct ButtonListenerCount : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++calls; }
    void buttonStateChanged (juce::Button*) override {}
    int calls = 0;
};

TEST (ChoiceSelector, NamesAndColumns)
{
    ChoiceProcessor processor ("receiver");
    // A normalised value of 2/3 is index 2 of four choices (0, 1/3, 2/3, 1), which is the third
    // button.
    processor.parameter ("receiver").setValueNotifyingHost (2.0f / 3.0f);
    ReceiverSelectorComponent selector (processor.tree, "receiver");

    // Both widths give the same layout. Columns start at x 4 and step 61 for cells 57 wide, with a
    // label 20 high above a button 32 high.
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

    // The send selector names its buttons with Send, and with its parameter left at the default it
    // lights the first button.
    ChoiceProcessor sendProcessor ("bus");
    SendSelectorComponent sendSelector (sendProcessor.tree, "bus");
    EXPECT_EQ (sendSelector.getButton (3).getName(), "Send3");
    EXPECT_EQ (litButtons (sendSelector), "1000");
}

TEST (ChoiceSelector, ClickSetsTheParameterInsideAGesture)
{
    ChoiceProcessor processor ("bus");
    SendSelectorComponent selector (processor.tree, "bus");

    // Clicking the last button sets index 3, normalised 1.00, between a gesture begin and end.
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

    // Sets the parameter from a second thread. The selector's index follows at once, but the
    // buttons wait for the message thread.
    std::thread automation ([&] { processor.parameter ("receiver").setValueNotifyingHost (1.0f); });
    automation.join();
    EXPECT_EQ (selector.getCurrentIndex(), 3);
    EXPECT_EQ (litButtons (selector), "1000"); // nothing touched off the message thread

    dispatchPendingMessages();
    EXPECT_EQ (litButtons (selector), "0001");
    // Lighting the button through the update is not reported as a click.
    EXPECT_EQ (listener.calls, 0);
    for (int i = 0; i < 4; ++i)
        selector.getButton (i).removeListener (&listener);
}

TEST (ChoiceSelector, UpdatePendingWhenTheSelectorGoesNeverRuns)
{
    // Counts each run of the asynchronous update, then does the selector's normal work.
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
    // One change on this thread gives exactly one update once messages are dispatched.
    processor.parameter ("receiver").setValueNotifyingHost (1.0f / 3.0f);
    dispatchPendingMessages();
    ASSERT_EQ (updates, 1);

    std::thread automation ([&] { processor.parameter ("receiver").setValueNotifyingHost (1.0f); });
    automation.join();
    // Destroying the selector while an update from the other thread is pending must cancel that
    // update, so the dispatch afterwards runs nothing.
    selector.reset();
    dispatchPendingMessages();
    EXPECT_EQ (updates, 1);
}

TEST (ChoiceSelector, WithoutItsParameterNothingIsLitOrChanged)
{
    ChoiceProcessor processor ("bus");
    // Bound to an id the tree does not have: no button is lit, and a click reaches neither the
    // host log nor the tree's actual parameter.
    ReceiverSelectorComponent selector (processor.tree, "receiver");
    EXPECT_EQ (litButtons (selector), "0000");
    selector.getButton (1).triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (processor.hostLog.isEmpty());
    EXPECT_EQ (processor.parameter ("bus").getValue(), 0.0f);
}
} // namespace
} // namespace kestrova::test
