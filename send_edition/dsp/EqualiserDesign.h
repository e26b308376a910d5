#pragma once

namespace kestrova::send_edition
{
// A biquad from the matched z-transform (monic numerator) times a three-tap magnitude correction.
struct MatchedBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double c0 = 1.0, c1 = 0.0, c2 = 0.0;
    bool correctionEnabled = false;
};

// H(s) = (num0 + num1 s + num2 s²) / (1 + den1 s + den2 s²), s normalised to the band frequency.
struct AnalogPrototype
{
    double num0 = 1.0, num1 = 0.0, num2 = 0.0;
    double den1 = 0.0, den2 = 0.0;
};

enum class DesignType
{
    peak = 0,
    lowShelf = 1,
    highShelf = 2
};

struct MatchedRoots
{
    double first = 0.0;  // b1 or a1
    double second = 0.0; // b2 or a2
};

struct MagnitudeCorrection
{
    double c0 = 1.0, c1 = 0.0, c2 = 0.0;
    bool valid = false;
};

AnalogPrototype makeAnalogPrototype (double q, double gainDb, DesignType type);

// Maps the roots of c0 + c1 s + c2 s² (c2 != 0) by z = exp(2π r f0 / fs) and returns the
// coefficients of the monic polynomial 1 + x1 z⁻¹ + x2 z⁻².
MatchedRoots matchRoots (double c0, double c1, double c2, double f0, double fs);

// Fits c0 + c1 z⁻¹ + c2 z⁻² so the corrected biquad's magnitude equals the prototype's near 0 Hz,
// at fs/6 and at fs/3. Invalid (unity taps) when the fit has no real solution, which happens at
// low sample rates where the prototype's gain above fs/6 cannot be met by three taps.
MagnitudeCorrection fitMagnitudeCorrection (const AnalogPrototype& p, double f0, double fs,
                                            const MatchedBiquad& biquad);

MatchedBiquad designMatchedBiquad (double f0, double gainDb, double q, DesignType type, double fs);
} // namespace kestrova::send_edition
