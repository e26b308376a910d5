// The audio-thread calls of the bus must never allocate: every operator new made by this thread
// while counting is on is counted.

#include "bus/BusRing.h"
#include "bus/InstanceTable.h"
#include "tests/bus/BusTestSupport.h"

#include "tests/support/AudioThreadCounters.h"

using namespace kestrova::bus;

using AudioPathTest = kestrova::testing::BusTest;

TEST_F (AudioPathTest, PublishingReadingAndStampingNeverAllocate)
{
    // The counter itself works.
    EXPECT_EQ (kestrova::testing::countDuring ([] {
                   int* volatile counted = new int (1);
                   delete counted;
               }).allocations,
               1);

    SharedAudioBusConnection send, receiver;
    InstanceTableClient client;
    client.configure (receiver.instanceTable(), kReceiverInstance, 100);
    client.notifyProcessed();
    client.maintain(); // holds an entry, so the stamps reach the table too
    receiver.lookaheadSamples = 4800;
    const auto mask = receiverSlotMask (1);
    const float peaks[2] = { 0.5f, 0.25f };
    float out[2] {};

    {
        kestrova::testing::ScopedAudioThreadCounting scope;
        for (int block = 0; block < 600; ++block)
        {
            const int64_t position = block < 300 ? block * 512 : kUnknownPosition;
            if (send.sampleRateDiffersFrom (48000.0))
                send.writeSampleRate (48000.0);
            publishPeaks (send, 2, hostPositionFrom (position == kUnknownPosition ? std::nullopt : std::optional<int64_t> (position),
                                                     std::nullopt, 48000.0),
                          512, peaks);
            readSidechainPeaks (receiver, out, 2, mask, position, 512);
            client.notifyProcessed();
        }
        EXPECT_EQ (scope.counts().allocations, 0);
    }
    EXPECT_EQ (out[0], 0.5f); // the fallback delivered the newest peaks
    EXPECT_GE (client.heldEntryIndex(), 0);
}
