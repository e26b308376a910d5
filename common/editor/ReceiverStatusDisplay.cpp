/*
 * Fills and styles the lookahead menu and update link, and keeps a receiver's sync, idle,
 * lookahead-match and update state shown on three components. showInitial sets every piece from a
 * status and records each as 1 or 0; update then compares each status field with the value last
 * shown and touches only those that differ, repainting them and reporting whether anything
 * changed.
 */
#include "common/editor/ReceiverStatusDisplay.h"

#include "common/editor/EditorParts.h"
#include "common/gui/FilmStripLookAndFeel.h"

namespace kestrova::common::editor
{
// Item IDs 1 to 6 follow the order of kLookaheadChoicesMs, one above each choice index, since a
// ComboBox ID of 0 means no selection.
void addLookaheadItems (juce::ComboBox& selector)
{
    selector.addItem ("OFF", 1);
    selector.addItem ("50 ms", 2);
    selector.addSectionHeading ("Light scrubbing lag*");
    selector.addItem ("100 ms*", 3);
    selector.addItem ("200 ms*", 4);
    selector.addSectionHeading ("Heavy scrubbing lag**");
    selector.addItem ("500 ms**", 5);
    selector.addItem ("1000 ms**", 6);
}

void setupLookaheadSelector (juce::Component& editor, juce::ComboBox& selector, juce::LookAndFeel* lookAndFeel)
{
    selector.setName ("Lookahead");
    selector.getProperties().set (gui::FilmStripLookAndFeel::kCompactComboProperty, true);
    selector.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kTransparent));
    selector.setColour (juce::ComboBox::outlineColourId, juce::Colour (kTransparent));
    selector.setColour (juce::ComboBox::textColourId, juce::Colour (kWhite));
    selector.setLookAndFeel (lookAndFeel);
    addLookaheadItems (selector);
    editor.addAndMakeVisible (selector);
}

void setupUpdateLink (juce::Component& editor, juce::Label& link, juce::LookAndFeel* lookAndFeel)
{
    setupLabel (editor, link, lookAndFeel, "update available");
    link.setJustificationType (juce::Justification::centredRight);
    link.setColour (juce::Label::textColourId, juce::Colour (kUpdateLinkColour));
    link.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ReceiverStatusDisplay::ReceiverStatusDisplay (juce::Component& sync, juce::ComboBox& lookahead, juce::Component& link)
    : syncButton (sync), lookaheadSelector (lookahead), updateLink (link)
{
}

void ReceiverStatusDisplay::showSync (bool joined)
{
    shownSyncJoined = joined ? 1 : 0;
    // The state is stored in the button's properties for its drawing code to read; update repaints
    // the button afterwards.
    syncButton.getProperties().set (kSyncJoinedProperty, joined);
}

void ReceiverStatusDisplay::showIdle (bool idle)
{
    shownIdle = idle ? 1 : 0;

    if (! idle)
        lookaheadSelector.hidePopup(); // no lookahead change while playing

    // While playing, the menu is disabled and dimmed, after any open popup is closed so that it
    // cannot be used to change the choice.
    lookaheadSelector.setEnabled (idle);
    lookaheadSelector.setAlpha (idle ? 1.0f : kLookaheadPlayingAlpha);
}

void ReceiverStatusDisplay::showMatched (bool matched)
{
    shownLookaheadMatched = matched ? 1 : 0;
    lookaheadSelector.setColour (juce::ComboBox::textColourId,
                                 juce::Colour (matched ? kLookaheadMatchedColour : kLookaheadUnmatchedColour));
}

void ReceiverStatusDisplay::showInitial (const ReceiverStatus& status)
{
    shownUpdate = status.updateAvailable ? 1 : 0;
    updateLink.setVisible (status.updateAvailable);
    showSync (status.syncJoined);
    showIdle (! status.processing);
    showMatched (status.lookaheadMatched);
}

bool ReceiverStatusDisplay::update (const ReceiverStatus& status)
{
    bool changed = false;

    if ((status.syncJoined ? 1 : 0) != shownSyncJoined)
    {
        showSync (status.syncJoined);
        syncButton.repaint();
        changed = true;
    }

    // shownIdle stores the inverse of processing, hence the reversed mapping.
    if ((status.processing ? 0 : 1) != shownIdle)
    {
        showIdle (! status.processing);
        lookaheadSelector.repaint();
        changed = true;
    }

    if ((status.lookaheadMatched ? 1 : 0) != shownLookaheadMatched)
    {
        showMatched (status.lookaheadMatched);
        lookaheadSelector.repaint();
        changed = true;
    }

    // Once shown, the link stays.
    if (shownUpdate != 1 && (status.updateAvailable ? 1 : 0) != shownUpdate)
    {
        shownUpdate = status.updateAvailable ? 1 : 0;
        updateLink.setVisible (status.updateAvailable);

        // Only showing the link counts as a change and gets a repaint.
        if (status.updateAvailable)
        {
            updateLink.repaint();
            changed = true;
        }
    }

    // True when any piece changed, so the caller can choose to paint at once.
    return changed;
}
} // namespace kestrova::common::editor
