#pragma once

#include "bus/AssignmentCounter.h"
#include "bus/InstanceTable.h"
#include "bus/SharedAudioBusConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::common
{
// A receiver's side of the shared bus: its connection with the read cursors, the receiver
// counter and its instance-table entry. The two receiver generations read the bus the same way.
class ReceiverBusLink
{
public:
    ReceiverBusLink() noexcept;

    bool isAttached() const noexcept { return connection.isAttached(); }

    // prepareToPlay: publish the rate and forget old entries (when attached), then hand the
    // reader its lookahead in samples (also unattached).
    void prepare (double sampleRate, int maximumBlockSize, int lookaheadSamples) noexcept;
    // Audio thread: the receiver's own lookahead, by which the reader widens its window, and how
    // far behind the play head the window lies (its audio's delay beyond that lookahead).
    void setReaderLookahead (int lookaheadSamples, int behindSamples) noexcept
    {
        connection.lookaheadSamples = lookaheadSamples;
        connection.windowBehindSamples = behindSamples;
    }

    // Audio thread: re-seeds the four slots of a newly chosen receiver index, so entries written
    // before the change are never read for it; then the largest peak of this block's window
    // (0 when nothing was read).
    float readSidechainPeak (int receiverIndex, int numChannels, int64_t hostPosition, int numSamples) noexcept;

    // Receiver counter: the automatic number of a new instance (set inside one change gesture)
    // and a user's choice passed on.
    void assignNewInstance (juce::RangedAudioParameter& receiverChoice);
    void noteUserChoice (const juce::RangedAudioParameter& receiverChoice) noexcept;

    // Instance table.
    void configureInstanceTable (int lookaheadMs) noexcept;
    void notifyProcessed() noexcept;
    void maintain() noexcept;
    void setLookaheadMs (int lookaheadMs) noexcept;
    void releaseInstanceTableEntry() noexcept;
    bool isLookaheadMatched (int lookaheadMs) noexcept;
    // The largest lookahead of the other receivers whose runs overlapped this one's, by the rule a
    // send follows them with, when it differs from currentMs.
    std::optional<int> followOtherReceivers (bool processingAudio, int currentMs) noexcept;

    int getLastReceiverIndex() const noexcept { return lastReceiverIndex; }
    bus::SharedAudioBusConnection& getConnection() noexcept { return connection; }

private:
    bus::SharedAudioBusConnection connection;
    bus::ReceiverAssignmentManager receiverAssignment;
    bus::InstanceTableClient instanceTableClient;
    int lastReceiverIndex = -1;
    int32_t matchedLookaheadMs = -1;
};

// A choice parameter's index: its value to the nearest integer.
int choiceIndex (const juce::RangedAudioParameter* choice) noexcept;
} // namespace kestrova::common
