#include "common/gui/ChoiceSelectorComponent.h"
#include "tests/common_juce/gui/ChoiceProcessor.h"
#include "tests/support/AudioThreadCounters.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrova::test
{
namespace
{
// Automation reaches the selector on the host's audio thread: what it does there must not allocate.
// (Waking the message thread goes through the framework's message queue, which holds a short lock
// of its own; that is not counted against the selector.)
TEST (SelectorOnTheAudioThread, ParameterChangedAllocatesNothing)
{
    ChoiceProcessor processor ("receiver");
    common::gui::ReceiverSelectorComponent selector (processor.tree, "receiver");
    auto& parameter = processor.parameter ("receiver");
    const juce::String id ("receiver"); // the tree hands over its own string

    for (const float value : { 1.0f, 1.0f / 3.0f })
    {
        parameter.setValue (value); // as the plug-in wrapper does for automation, without notification
        testing::AudioThreadCounts counts;
        std::thread audio ([&] { counts = testing::countDuring ([&] { selector.parameterChanged (id, value); }); });
        audio.join();
        EXPECT_EQ (counts.allocations, 0);

        dispatchPendingMessages();
        EXPECT_EQ (selector.getCurrentIndex(), parameter.convertFrom0to1 (value));
        EXPECT_TRUE (selector.getButton (selector.getCurrentIndex()).getToggleState());
    }
}
} // namespace
} // namespace kestrova::test
