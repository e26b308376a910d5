#include "common/dsp/PeakHoldMeter.h"

#include <gtest/gtest.h>

using kestrova::common::PeakHoldMeter;

TEST (PeakHoldMeter, FallsTwentyDecibelsPerSecondAndSnapsToZero)
{
    PeakHoldMeter meter;
    meter.reset (48000.0);
    meter.update (1.0f, 480);
    EXPECT_EQ (meter.getPublishedLevel(), 1.0f);

    for (int i = 0; i < 100; ++i)
        meter.update (0.0f, 480);
    EXPECT_NEAR (meter.getPublishedLevel(), 0.1f, 1.0e-5f); // one second later

    // −120 dB is six seconds; the snap makes it exactly 0.
    for (int i = 0; i < 600 && meter.getHeld() > 0.0f; ++i)
        meter.update (0.0f, 480);
    EXPECT_EQ (meter.getHeld(), 0.0f);
    EXPECT_EQ (meter.getPublishedLevel(), 0.0f);
}

TEST (PeakHoldMeter, HoldsWithoutRateAndClearPublishesZero)
{
    PeakHoldMeter meter;
    meter.update (0.5f, 512);
    meter.update (0.0f, 512);
    EXPECT_EQ (meter.getHeld(), 0.5f); // no rate yet: no decay

    meter.reset (44100.0);
    EXPECT_EQ (meter.getHeld(), 0.0f);
    EXPECT_EQ (meter.getPublishedLevel(), 0.5f); // reset leaves the published value

    meter.update (0.8f, 64);
    meter.clear();
    EXPECT_EQ (meter.getPublishedLevel(), 0.0f);
}
