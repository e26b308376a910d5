#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova::common::editor
{
// What a receiver's editor shows besides its meters, read once per vertical blank.
struct ReceiverStatus
{
    bool syncJoined = false;
    bool processing = false;       // a block arrived less than 250 ms ago
    bool lookaheadMatched = true;  // the sends playing at the same time follow the lookahead we report
    bool updateAvailable = false;
};

inline constexpr juce::uint32 kLookaheadMatchedColour = 0xffffffff;
inline constexpr juce::uint32 kLookaheadUnmatchedColour = 0xffffb52e;
inline constexpr float kLookaheadPlayingAlpha = 0.4f;
inline constexpr const char* kSyncJoinedProperty = "psyncJoined";

// What a receiver processor publishes for the display (its sync manager, transport and lookahead
// check), with the update check's answer.
template <typename ReceiverProcessor>
ReceiverStatus readReceiverStatus (ReceiverProcessor& processor, bool updateAvailable)
{
    ReceiverStatus s;
    s.syncJoined = processor.syncManager.isSyncJoined();
    s.processing = processor.isProcessingAudio();
    s.lookaheadMatched = processor.isLookaheadMatched();
    s.updateAvailable = updateAvailable;
    return s;
}

// The lookahead selector's items: item ID = choice index + 1, with two section headings.
void addLookaheadItems (juce::ComboBox& selector);

// The compact lookahead selector "Lookahead": white text on a transparent box, with its items.
void setupLookaheadSelector (juce::Component& editor, juce::ComboBox& selector, juce::LookAndFeel* lookAndFeel);

// The "update available" link, right-aligned in its green, with a pointing hand; the status
// display decides when it shows.
void setupUpdateLink (juce::Component& editor, juce::Label& link, juce::LookAndFeel* lookAndFeel);

inline constexpr juce::uint32 kUpdateLinkColour = 0xff7ee0a1;

// Keeps a receiver editor's sync switch picture, lookahead selector (enabled at full opacity while
// stopped, disabled at 40 % while playing, amber text while the sends lag behind the lookahead the
// receiver reports) and "update available" link (shown once, never hidden again) in step with the
// receiver's status. A control is touched only when the value behind it changed. Message thread
// only.
class ReceiverStatusDisplay
{
public:
    ReceiverStatusDisplay (juce::Component& syncButton, juce::ComboBox& lookaheadSelector, juce::Component& updateLink);

    // The editor's construction: every control gets its first state.
    void showInitial (const ReceiverStatus& status);

    // One vertical blank; true when a control was changed and asked for a repaint.
    bool update (const ReceiverStatus& status);

    // The last values shown (-1 before the first).
    int shownSyncJoined = -1;
    int shownIdle = -1;
    int shownLookaheadMatched = -1;
    int shownUpdate = -1;

private:
    void showSync (bool joined);
    void showIdle (bool idle);
    void showMatched (bool matched);

    juce::Component& syncButton;
    juce::ComboBox& lookaheadSelector;
    juce::Component& updateLink;
};
} // namespace kestrova::common::editor
