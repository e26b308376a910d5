#pragma once

// What both receivers' editors show alike, run against each: the lookahead selector, the status
// display (sync picture, lookahead enabling and colour, update link) and the two links. A test
// file instantiates the suite with traits naming the processor, the editor and the manual's path:
//
//   struct Traits { using Processor = ...; using Editor = ...; static constexpr const char* manualPath = "/manual"; };
//   INSTANTIATE_TYPED_TEST_SUITE_P (Generation, ReceiverEditorTest, Traits);

#include "common/editor/ReceiverStatusDisplay.h"
#include "common/gui/ClickableLabel.h"
#include "common/update/UpdateSettings.h"
#include "tests/support/EditorTestSupport.h"
#include "tests/support/HostSide.h"

#include <atomic>
#include <thread>

namespace kestrova::test
{
template <typename Traits>
class ReceiverEditorTest : public EditorWindowTest<typename Traits::Processor, typename Traits::Editor>
{
protected:
    common::editor::ReceiverStatus status;

    void prepare (typename Traits::Editor& e) override { e.readStatus = [this] { return status; }; }
};

TYPED_TEST_SUITE_P (ReceiverEditorTest);

TYPED_TEST_P (ReceiverEditorTest, TheLookaheadSelectorListsTheChoicesAndFollowsThem)
{
    auto& lookahead = this->template control<juce::ComboBox> ("lookaheadSelector");
    EXPECT_EQ (lookahead.getName(), "Lookahead");
    EXPECT_TRUE ((bool) lookahead.getProperties()["qzCompactCombo"]);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (*lookahead.getRootMenu()); it.next();)
        items.add (it.getItem().text + (it.getItem().isSectionHeader ? "|heading" : "|" + juce::String (it.getItem().itemID)));
    EXPECT_EQ (items, (juce::StringArray { "OFF|1", "50 ms|2", "Light scrubbing lag*|heading", "100 ms*|3", "200 ms*|4",
                                           "Heavy scrubbing lag**|heading", "500 ms**|5", "1000 ms**|6" }));

    this->set ("lookahead", 3.0f);
    EXPECT_EQ (lookahead.getSelectedId(), 4);
    lookahead.setSelectedId (6);
    runUntil ([&] { return this->plain ("lookahead") == 5.0f; });
    EXPECT_EQ (this->plain ("lookahead"), 5.0f);
}

TYPED_TEST_P (ReceiverEditorTest, StatusChangesReachTheSyncPictureLookaheadSelectorAndUpdateLink)
{
    auto& sync = this->template control<juce::ToggleButton> ("syncButton");
    auto& lookahead = this->template control<juce::ComboBox> ("lookaheadSelector");
    auto& update = this->template control<juce::Label> ("updateLink");
    auto& status = this->status;
    const auto amber = juce::Colour (0xffffb52e), white = juce::Colour (0xffffffff);

    EXPECT_FALSE ((bool) sync.getProperties()["psyncJoined"]);
    EXPECT_TRUE (lookahead.isEnabled());
    EXPECT_EQ (lookahead.getAlpha(), 1.0f);
    EXPECT_EQ (lookahead.findColour (juce::ComboBox::textColourId), white);
    EXPECT_FALSE (update.isVisible());

    // Playing: an open lookahead menu closes and the selector greys out.
    lookahead.showPopup();
    ASSERT_TRUE (runUntil ([&] { return lookahead.isPopupActive(); }));
    status.processing = true;
    status.syncJoined = true;
    status.lookaheadMatched = false;
    EXPECT_TRUE (runUntil ([&] { return ! lookahead.isEnabled(); }));
    EXPECT_FALSE (lookahead.isPopupActive());
    EXPECT_EQ (lookahead.getAlpha(), 0.4f);
    EXPECT_EQ (lookahead.findColour (juce::ComboBox::textColourId), amber);
    EXPECT_TRUE ((bool) sync.getProperties()["psyncJoined"]);

    // Nothing changed: nothing is touched.
    EXPECT_FALSE (const_cast<common::editor::ReceiverStatusDisplay&> (this->editor->getStatusDisplay()).update (status));

    // Stopped and caught up again.
    status.processing = false;
    status.lookaheadMatched = true;
    status.syncJoined = false;
    EXPECT_TRUE (runUntil ([&] { return lookahead.isEnabled(); }));
    EXPECT_EQ (lookahead.getAlpha(), 1.0f);
    EXPECT_EQ (lookahead.findColour (juce::ComboBox::textColourId), white);
    EXPECT_FALSE ((bool) sync.getProperties()["psyncJoined"]);

    // The update link appears once and stays.
    status.updateAvailable = true;
    EXPECT_TRUE (runUntil ([&] { return update.isVisible(); }));
    status.updateAvailable = false;
    this->editor->refreshDisplay();
    EXPECT_TRUE (update.isVisible());
}

TYPED_TEST_P (ReceiverEditorTest, TheRealStatusComesFromTheProcessor)
{
    this->closeEditor();
    this->editor = std::make_unique<typename TypeParam::Editor> (this->processor);
    this->window.setContentNonOwned (this->editor.get(), true);
    auto& lookahead = this->template control<juce::ComboBox> ("lookaheadSelector");
    EXPECT_TRUE (lookahead.isEnabled()) << "never processed: idle";

    {
        // Blocks keep arriving while the editor is awaited, however late its refresh comes.
        const kestrova::testing::KeepsProcessing playing (this->processor.lastProcessTimeMs);
        EXPECT_TRUE (runUntil ([&] { return ! lookahead.isEnabled(); }));
    }
    this->processor.lastProcessTimeMs.store (juce::Time::getMillisecondCounter() - 300);
    EXPECT_TRUE (runUntil ([&] { return lookahead.isEnabled(); }));
}

// A DAW's engine keeps calling process while its transport is stopped: the selector follows the
// transport those blocks report, not their arrival.
TYPED_TEST_P (ReceiverEditorTest, TheSelectorFollowsTheTransportOfArrivingBlocks)
{
    this->closeEditor();
    this->editor = std::make_unique<typename TypeParam::Editor> (this->processor);
    this->window.setContentNonOwned (this->editor.get(), true);
    auto& lookahead = this->template control<juce::ComboBox> ("lookaheadSelector");
    auto& p = this->processor;

    kestrova::testing::TestPlayHead head;
    head.playing = false;
    p.setPlayHead (&head);
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    struct Engine
    {
        explicit Engine (juce::AudioProcessor& processor)
            : thread ([this, &processor]
                      {
                          juce::AudioBuffer<float> buffer (2, 512);
                          juce::MidiBuffer midi;
                          while (run.load())
                          {
                              buffer.clear();
                              processor.processBlock (buffer, midi);
                              ++blocks;
                              std::this_thread::sleep_for (std::chrono::milliseconds (5));
                          }
                      })
        {
        }
        ~Engine()
        {
            run = false;
            thread.join();
        }
        std::atomic<bool> run { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    {
        Engine engine (p);

        // Stopped, blocks arriving: enabled, as if nothing played.
        EXPECT_TRUE (runUntil ([&] { return engine.blocks.load() >= 20; }));
        this->editor->refreshDisplay();
        EXPECT_TRUE (lookahead.isEnabled());
        EXPECT_EQ (lookahead.getAlpha(), 1.0f);

        head.playing = true;
        EXPECT_TRUE (runUntil ([&] { return ! lookahead.isEnabled(); }));
        EXPECT_EQ (lookahead.getAlpha(), 0.4f);

        head.playing = false;
        EXPECT_TRUE (runUntil ([&] { return lookahead.isEnabled(); }));
        EXPECT_EQ (lookahead.getAlpha(), 1.0f);
    }
    p.setPlayHead (nullptr);
}

TYPED_TEST_P (ReceiverEditorTest, LinksOpenTheManualAndTheUpdatePage)
{
    const auto settings = common::builtInUpdateServiceSettings();
    juce::String updateUrl;
    this->editor->readUpdateUrl = [&] { return updateUrl; };

    auto& update = this->template control<common::gui::ClickableLabel> ("updateLink");
    EXPECT_EQ (update.getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (update.findColour (juce::Label::textColourId).getARGB(), 0xff7ee0a1u);

    this->template control<common::gui::ClickableLabel> ("manualLink").onClick();
    update.onClick();
    updateUrl = common::makerWebsitePage (settings, "/download/3.2");
    update.onClick();

    EXPECT_EQ (this->opened, (juce::StringArray { common::makerWebsitePage (settings, TypeParam::manualPath),
                                                  common::makerSoftwarePageUrl(), updateUrl }));
}

// What a processor tells its host besides parameter values; the VST3 wrapper hands a change of
// state that is no parameter's to the host as IComponentHandler2::setDirty.
struct StateChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.nonParameterStateChanged)
            return;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
        ++changes;
    }
    std::atomic<int> changes { 0 }, offMessageThread { 0 };
};

// The lookahead is no automatable parameter: a host keeps its project unmodified after a change of
// it unless told that the state changed. A choice at the selector and a change from another thread
// (host automation arrives on the audio thread) tell it, from the message thread. A restored state
// does not, and the latency it brings is reported from the message thread's queue, after the call.
TYPED_TEST_P (ReceiverEditorTest, ALookaheadChangeTellsTheHostThatTheStateChanged)
{
    auto& lookahead = this->template control<juce::ComboBox> ("lookaheadSelector");
    auto& p = this->processor;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    StateChangeRecorder host;
    p.addListener (&host);

    lookahead.setSelectedId (3); // 100 ms
    EXPECT_TRUE (runUntil ([&] { return host.changes.load() == 1; }));
    EXPECT_TRUE (runUntil ([&] { return p.getLatencySamples() == 4800; }));

    std::thread ([this] { this->set ("lookahead", 3.0f); }).join(); // 200 ms
    EXPECT_TRUE (runUntil ([&] { return host.changes.load() == 2; }));
    EXPECT_TRUE (runUntil ([&] { return p.getLatencySamples() == 9600; }));

    juce::MemoryBlock saved;
    {
        typename TypeParam::Processor other;
        kestrova::testing::setPlain (other.parameters, "lookahead", 4.0f); // 500 ms
        other.getStateInformation (saved);
    }
    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (p.getLatencySamples(), 9600) << "reported inside the host's call";
    EXPECT_TRUE (runUntil ([&] { return p.getLatencySamples() == 24000; }));
    EXPECT_EQ (host.changes.load(), 2) << "a restored state is no edit";
    EXPECT_EQ (host.offMessageThread.load(), 0);
    p.removeListener (&host);
}

TYPED_TEST_P (ReceiverEditorTest, ClosingWithTheLookaheadMenuOpenDismissesItFirst)
{
    this->expectClosingDismissesMenuOf ("lookaheadSelector");
}

REGISTER_TYPED_TEST_SUITE_P (ReceiverEditorTest, TheLookaheadSelectorListsTheChoicesAndFollowsThem,
                             StatusChangesReachTheSyncPictureLookaheadSelectorAndUpdateLink,
                             TheRealStatusComesFromTheProcessor, TheSelectorFollowsTheTransportOfArrivingBlocks,
                             LinksOpenTheManualAndTheUpdatePage, ALookaheadChangeTellsTheHostThatTheStateChanged,
                             ClosingWithTheLookaheadMenuOpenDismissesItFirst);
} // namespace kestrova::test
