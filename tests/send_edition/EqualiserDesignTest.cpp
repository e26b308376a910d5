// Golden numbers from golden/eq_compressor_golden.py (formulas evaluated in plain Python).
#include "send_edition/dsp/EqualiserDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace kestrova::send_edition;

namespace
{
// Evaluates the design's magnitude response at f. z is e^(-jω) with ω = 2πf/fs, which plays the
// role of z^-1, so b0 + b1·z + b2·z² over 1 + a1·z + a2·z² is the biquad with a0 normalised to 1.
// The second-order correction polynomial multiplies in only when the design enables it. For
// example, f = fs/4 gives z = -j, so z² = -1.
double responseDb (const MatchedBiquad& d, double f, double fs)
{
    const auto z = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
    auto h = (d.b0 + d.b1 * z + d.b2 * z * z) / (1.0 + d.a1 * z + d.a2 * z * z);
    if (d.correctionEnabled)
        h *= d.c0 + d.c1 * z + d.c2 * z * z;
    return 20.0 * std::log10 (std::abs (h));
}

// False as soon as any of the eight values is NaN or infinite, the correction taps included, even
// when the correction is disabled.
bool allFinite (const MatchedBiquad& d)
{
    for (double v : { d.b0, d.b1, d.b2, d.a1, d.a2, d.c0, d.c1, d.c2 })
        if (! std::isfinite (v))
            return false;
    return true;
}

// Label used only in the printed name of a parameterised case. "?" covers a value outside the
// three enumerators.
const char* designName (DesignType type)
{
    switch (type)
    {
        case DesignType::peak: return "peak";
        case DesignType::lowShelf: return "lowShelf";
        case DesignType::highShelf: return "highShelf";
    }

    return "?";
}
} // namespace

// The analog prototype and the matched design for 1 kHz, +6 dB, Q 0.7 at 48 kHz are checked
// against the golden values. b0 must be exactly 1.0, while the other coefficients get a tolerance
// of 1e-8 or 1e-9.
TEST (EqualiserDesign, WorkedPeakBandCoefficients)
{
    const auto p = makeAnalogPrototype (0.7f, 6.0, DesignType::peak);
    EXPECT_NEAR (p.num1, 2.017911, 1e-6);
    EXPECT_NEAR (p.den1, 1.011351, 1e-6);

    const auto d = designMatchedBiquad (1000.0, 6.0, 0.7f, DesignType::peak, 48000.0);
    EXPECT_EQ (d.b0, 1.0);
    EXPECT_NEAR (d.b1, -1.752826021, 1e-8);
    EXPECT_NEAR (d.b2, 0.767863030, 1e-8);
    EXPECT_NEAR (d.a1, -1.859977108, 1e-8);
    EXPECT_NEAR (d.a2, 0.876003183, 1e-8);
    // This design is expected to carry its magnitude correction. The three taps that follow are
    // only meaningful because of that.
    EXPECT_TRUE (d.correctionEnabled);
    EXPECT_NEAR (d.c0, 1.065366969, 1e-8);
    EXPECT_NEAR (d.c1, 0.000479711, 1e-8);
    EXPECT_NEAR (d.c2, -0.0000712926, 1e-9);
}

// f0, gainDb, q and fs describe the band. frequency is where the response is read, and expectedDb
// and tolerance are what it must match.
struct ResponseCase
{
    DesignType type;
    double f0, gainDb, q, fs, frequency, expectedDb, tolerance;
};

// The band and the frequency it is measured at name the case; its raw bytes would change from
// build to build.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << designName (c.type) << ' ' << c.f0 << " Hz " << c.gainDb << " dB Q " << c.q << " fs " << c.fs << " Hz at "
        << c.frequency << " Hz";
}

class EqualiserResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// Designs the band from the case and compares the evaluated response in dB with the golden value.
TEST_P (EqualiserResponse, MatchesPrototype)
{
    const auto c = GetParam();
    const auto d = designMatchedBiquad (c.f0, c.gainDb, c.q, c.type, c.fs);
    EXPECT_NEAR (responseDb (d, c.frequency, c.fs), c.expectedDb, c.tolerance);
}

// These are the doubles that float 0.71 and 0.7 widen to. The table's Q therefore equals what a
// float Q such as 0.7f in the worked test becomes.
constexpr double shelfQ = 0.7099999785423279; // single-precision 0.71
constexpr double peakQ = 0.699999988079071;   // single-precision 0.7

// At its centre the peak gives its full 6 dB. Each shelf gives half its gain at its corner (3 dB
// of 6, -3 of -6), and the response tends to 0 dB or the full gain far from the corner. The 1 Hz
// peak case allows 1e-3 instead of 1e-4.
INSTANTIATE_TEST_SUITE_P (
    Table, EqualiserResponse,
    ::testing::Values (
        ResponseCase { DesignType::peak, 1000, 6, peakQ, 48000, 1000, 6.000003, 1e-4 },
        ResponseCase { DesignType::peak, 1000, 6, peakQ, 48000, 8000, 0.205143, 1e-4 },
        ResponseCase { DesignType::peak, 1000, 6, peakQ, 48000, 16000, 0.051617, 1e-4 },
        ResponseCase { DesignType::peak, 1000, 6, peakQ, 48000, 1, 0.0, 1e-3 },
        ResponseCase { DesignType::lowShelf, 100, 6, shelfQ, 48000, 1, 6.000005, 1e-4 },
        ResponseCase { DesignType::lowShelf, 100, 6, shelfQ, 48000, 100, 3.0, 1e-4 },
        ResponseCase { DesignType::lowShelf, 100, 6, shelfQ, 48000, 1000, 0.000151, 1e-4 },
        ResponseCase { DesignType::highShelf, 8000, -6, shelfQ, 48000, 100, 0.0, 1e-4 },
        ResponseCase { DesignType::highShelf, 8000, -6, shelfQ, 48000, 8000, -3.0, 1e-4 },
        ResponseCase { DesignType::highShelf, 8000, -6, shelfQ, 48000, 16000, -5.633668, 1e-4 },
        // Q 0.1 at +18 dB takes the real-root branch for zeros and poles and is still matched
        // exactly at fs/6 and fs/3.
        ResponseCase { DesignType::peak, 1000, 18, 0.1, 48000, 8000, 10.598809, 1e-4 },
        ResponseCase { DesignType::peak, 1000, 18, 0.1, 48000, 16000, 5.946499, 1e-4 }));

// With 0 dB gain, every type at every listed rate and frequency must read 0 dB within 1e-9. The
// type is printed as its integer value.
TEST (EqualiserDesign, ZeroGainIsTransparentEverywhere)
{
    for (auto type : { DesignType::peak, DesignType::lowShelf, DesignType::highShelf })
        for (double fs : { 44100.0, 48000.0, 96000.0 })
            for (double f : { 1.0, 20.0, 100.0, 1000.0, 5000.0, 15000.0, 20000.0 })
                EXPECT_NEAR (responseDb (designMatchedBiquad (1000.0, 0.0, shelfQ, type, fs), f, fs), 0.0, 1e-9)
                    << static_cast<int> (type) << " fs " << fs << " f " << f;
}

// At 8 kHz and 11.025 kHz the fit's square roots can go negative: the design must stay finite
// and fall back to the uncorrected biquad rather than yield NaN coefficients.
TEST (EqualiserDesign, LowSampleRatesNeverYieldNaN)
{
    // Counts the designs that came back with their correction switched off.
    int uncorrected = 0;
    for (double fs : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0 })
        for (auto type : { DesignType::peak, DesignType::lowShelf, DesignType::highShelf })
            for (double f0 : { 20.0, 500.0, 1000.0, 4000.0, 8000.0, 20000.0 })
                for (double gainDb : { -18.0, -6.0, 0.0, 6.0, 18.0 })
                    for (double q : { 0.1, shelfQ, 10.0 })
                    {
                        const auto d = designMatchedBiquad (f0, gainDb, q, type, fs);
                        // ASSERT ends the whole test at the first non-finite design, so one NaN
                        // does not flood the output with failures.
                        ASSERT_TRUE (allFinite (d)) << fs << " " << f0 << " " << gainDb << " " << q;
                        // A design without correction must hold the identity taps exactly, c0 = 1
                        // and c1 = c2 = 0. Multiplying by them would then leave the response
                        // unchanged.
                        if (! d.correctionEnabled)
                        {
                            ++uncorrected;
                            EXPECT_EQ (d.c0, 1.0);
                            EXPECT_EQ (d.c1, 0.0);
                            EXPECT_EQ (d.c2, 0.0);
                        }
                    }
    EXPECT_GT (uncorrected, 0); // the fallback is actually exercised
}

// At fs 32 kHz, Nyquist is 16 kHz, so f0 = 20 kHz lies beyond it. Only finiteness is required
// here, not any particular response.
TEST (EqualiserDesign, HighShelfAboveNyquistStaysFinite)
{
    const auto d = designMatchedBiquad (20000.0, 6.0, shelfQ, DesignType::highShelf, 32000.0);
    EXPECT_TRUE (allFinite (d));
}
