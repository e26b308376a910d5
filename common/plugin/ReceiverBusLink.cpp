/*
 * Links a receiver to the shared audio bus. It wraps one bus connection, the receiver assignment
 * and the instance table client. prepare must run first so the connection has its sample rate,
 * block size and lookahead. After that, readSidechainPeak reads the sends' peaks for each block.
 * The remaining methods pass choice changes and lookahead bookkeeping on to the assignment and the
 * instance table client.
 */
#include "common/plugin/ReceiverBusLink.h"

#include "bus/BusRing.h"
#include "common/untrusted/FiniteParameterValue.h"

#include <cmath>

namespace kestrova::common
{
int choiceIndex (const juce::RangedAudioParameter* choice) noexcept
{
    if (choice == nullptr)
        return 0;
    // A null parameter counts as choice 0. Otherwise the finite plain value is rounded to the
    // nearest integer.
    return static_cast<int> (std::nearbyint (finitePlainValue (*choice)));
}

ReceiverBusLink::ReceiverBusLink() noexcept
{
    // Several sends on one bus number, or a host that plays its buffers in pieces, write more
    // entries per block than a slot holds over a long lookahead.
    connection.keepReaderHistories();
}

void ReceiverBusLink::prepare (double sampleRate, int maximumBlockSize, int lookaheadSamples) noexcept
{
    // The lookahead is stored even when the connection is not attached, so it is ready when the
    // connection attaches.
    if (connection.isAttached())
        connection.prepareToPlay (sampleRate, maximumBlockSize);
    connection.lookaheadSamples = lookaheadSamples;
}

float ReceiverBusLink::readSidechainPeak (int receiverIndex, int numChannels, int64_t hostPosition,
                                          int numSamples) noexcept
{
    if (! connection.isAttached())
        return 0.0f;

    if (receiverIndex != lastReceiverIndex)
    {
        for (int k = receiverIndex; k < bus::kNumSlots; k += 4)
            if (k >= 0)
                connection.reseedCursor (k);
        lastReceiverIndex = receiverIndex;
    }

    // Starts at zero, so a channel that is not read adds nothing to the maximum.
    float peaks[2] {};
    bus::readSidechainPeaks (connection, peaks, numChannels, bus::receiverSlotMask (receiverIndex), hostPosition,
                             numSamples);
    auto peak = 0.0f;
    // Only the first two channels count, and the larger peak is returned.
    for (int c = 0; c < std::min (numChannels, 2); ++c)
        peak = std::max (peak, peaks[c]);
    return peak;
}

void ReceiverBusLink::assignNewInstance (juce::RangedAudioParameter& receiverChoice)
{
    const auto index = receiverAssignment.assignNewInstance();
    // When the assignment gives no index, the parameter stays as it is.
    if (! index.has_value())
        return;
    const auto numChoices = receiverChoice.getNumSteps();
    receiverChoice.beginChangeGesture();
    // Maps the index onto the normalised range. With 4 steps, index 2 becomes 2 / 3. std::max
    // keeps a single step from dividing by zero.
    receiverChoice.setValueNotifyingHost (static_cast<float> (*index) / static_cast<float> (std::max (1, numChoices - 1)));
    receiverChoice.endChangeGesture();
}

void ReceiverBusLink::noteUserChoice (const juce::RangedAudioParameter& receiverChoice) noexcept
{
    receiverAssignment.noteUserChoice (choiceIndex (&receiverChoice));
}

void ReceiverBusLink::configureInstanceTable (int lookaheadMs) noexcept
{
    // An unattached connection gives the client no table.
    instanceTableClient.configure (connection.isAttached() ? connection.instanceTable() : nullptr, bus::kReceiverInstance,
                                   lookaheadMs);
}

void ReceiverBusLink::notifyProcessed() noexcept { instanceTableClient.notifyProcessed(); }
void ReceiverBusLink::maintain() noexcept { instanceTableClient.maintain(); }
void ReceiverBusLink::setLookaheadMs (int lookaheadMs) noexcept { instanceTableClient.setLookaheadMs (lookaheadMs); }
void ReceiverBusLink::releaseInstanceTableEntry() noexcept { instanceTableClient.release(); }

bool ReceiverBusLink::isLookaheadMatched (int lookaheadMs) noexcept
{
    // matchedLookaheadMs is passed in as well, and the bus function gets the client, the lookahead
    // and this member together.
    return bus::isLookaheadMatched (instanceTableClient, lookaheadMs, matchedLookaheadMs);
}

std::optional<int> ReceiverBusLink::followOtherReceivers (bool processingAudio, int currentMs) noexcept
{
    return bus::followReceiverLookahead (instanceTableClient, processingAudio, currentMs);
}
} // namespace kestrova::common
