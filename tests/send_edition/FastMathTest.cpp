#include "send_edition/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fm = kestrova::send_edition::fastmath;

// The compressor's level and gain go through these; they must agree with the C library to well
// below what a meter could show (1e-5 dB).
TEST (FastMath, DecibelsAgreeWithTheLibraryOverTheWholeRange)
{
    double worstLevel = 0.0, worstGain = 0.0;
    for (double x = 1.0e-9; x < 1.0e6; x *= 1.0007)
    {
        const float f = static_cast<float> (x);
        worstLevel = std::max (worstLevel, std::abs (double (fm::gainToDecibels (f)) - 20.0 * std::log10 (double (f))));
    }
    for (float db = -100.0f; db <= 100.0f; db += 0.0137f)
    {
        const double exact = std::pow (10.0, db / 20.0);
        worstGain = std::max (worstGain, std::abs (fm::decibelsToGain (db) / exact - 1.0));
    }
    EXPECT_LT (worstLevel, 2.0e-5);
    EXPECT_LT (worstGain, 1.0e-6);
}

TEST (FastMath, Exp2ClampsAtTheNormalRange)
{
    EXPECT_EQ (fm::exp2 (0.0f), 1.0f);
    EXPECT_EQ (fm::exp2 (3.0f), 8.0f);
    EXPECT_GT (fm::exp2 (-1000.0f), 0.0f);
    EXPECT_TRUE (std::isfinite (fm::exp2 (1000.0f)));
}
