/*
 * Turns a band's frequency, gain in dB and Q into a matched-z biquad with a three-tap magnitude
 * correction. makeAnalogPrototype builds the s-domain prototype, matchRoots maps its zero pair and
 * its pole pair into the z-plane, and fitMagnitudeCorrection compares the finished biquad's
 * magnitude with the prototype's to fit the taps. designMatchedBiquad runs the three in that
 * order, because the fit needs the finished poles and zeros.
 */
#include "send_edition/dsp/EqualiserDesign.h"

#include <cmath>
#include <numbers>

namespace kestrova::send_edition
{
namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;

// |H(jω)|² of the prototype with ω in units of the band frequency: s² = -ω² puts the even powers
// in the real parts and the odd power in the imaginary parts.
double analogMagnitudeSquared (const AnalogPrototype& p, double omega)
{
    const double numRe = p.num0 - p.num2 * omega * omega;
    const double numIm = p.num1 * omega;
    const double denRe = 1.0 - p.den2 * omega * omega;
    const double denIm = p.den1 * omega;
    return (numIm * numIm + numRe * numRe) / (denIm * denIm + denRe * denRe);
}

// |x0 + x1 z⁻¹ + x2 z⁻²|² on the unit circle written in φ = sin²(ω/2).
double polynomialMagnitudeSquared (double x0, double x1, double x2, double phi)
{
    // At φ = 0 (0 Hz) this is (x0 + x1 + x2)², and at φ = 1 (Nyquist) it expands to (x0 - x1 +
    // x2)².
    const double sum = x0 + x1 + x2;
    const double p = sum * sum;
    const double q = 4.0 * (x0 * x1 + 4.0 * x0 * x2 + x1 * x2);
    const double r = 16.0 * x0 * x2;
    return p - q * phi + r * phi * phi;
}
} // namespace

AnalogPrototype makeAnalogPrototype (double q, double gainDb, DesignType type)
{
    // A = 10^(dB/40). At 0 dB A = 1, and every type's numerator then equals its denominator, which
    // gives a flat response.
    const double a = std::pow (10.0, gainDb * 0.025);
    const double sqrtA = std::sqrt (a);
    AnalogPrototype p;
    switch (type)
    {
        case DesignType::peak:
            p = { 1.0, a / q, 1.0, 1.0 / (a * q), 1.0 };
            break;
        case DesignType::lowShelf:
            p = { a * a, a * sqrtA / q, a, sqrtA / q, a };
            break;
        case DesignType::highShelf:
            // The cookbook high shelf with numerator and denominator divided by A.
            p = { a / a, (a * sqrtA / q) / a, (a * a) / a, (sqrtA / q) / a, 1.0 / a };
            break;
    }
    return p;
}

MatchedRoots matchRoots (double c0, double c1, double c2, double f0, double fs)
{
    // The roots of c2 s² + c1 s + c0 are (-c1 ± √disc) / (2 c2). Each is scaled by 2π f0 / fs and
    // exponentiated, and (1 - z1 z⁻¹)(1 - z2 z⁻¹) gives -(z1 + z2) and z1 z2.
    const double scale = twoPi * f0 / fs;
    const double disc = c1 * c1 - 4.0 * c0 * c2;
    if (disc >= 0.0)
    {
        const double root = std::sqrt (disc);
        const double z1 = std::exp (-(c1 + root) / (2.0 * c2) * scale);
        const double z2 = std::exp (-(c1 - root) / (2.0 * c2) * scale);
        return { -z1 - z2, z1 * z2 };
    }
    // A complex pair ρ e^{±jθ} multiplies out to 1 - 2ρ cos θ z⁻¹ + ρ² z⁻².
    const double rho = std::exp (-c1 / (2.0 * c2) * scale);
    const double theta = std::sqrt (-disc) / (2.0 * c2) * scale;
    const double re = rho * std::cos (theta);
    const double im = rho * std::sin (theta);
    return { -2.0 * re, im * im + re * re };
}

MagnitudeCorrection fitMagnitudeCorrection (const AnalogPrototype& p, double f0, double fs,
                                            const MatchedBiquad& biquad)
{
    auto targetRatio = [&] (double fk)
    {
        // φ = sin²(π fk / fs) is sin²(ω/2) for ω = 2π fk / fs, for example 0.25 at fs/6 and 0.75
        // at fs/3.
        const double s = std::sin (std::numbers::pi * fk / fs);
        const double phi = s * s;
        const double matched = polynomialMagnitudeSquared (biquad.b0, biquad.b1, biquad.b2, phi)
                               / polynomialMagnitudeSquared (1.0, biquad.a1, biquad.a2, phi);
        return std::sqrt (analogMagnitudeSquared (p, fk / f0) / matched);
    };

    // fs / 44100 (about 1 Hz) stands in for 0 Hz, where the prototype is evaluated exactly.
    const double h = targetRatio (fs / 44100.0);
    const double n = targetRatio (fs / 6.0);
    const double s = targetRatio (2.0 * fs / 6.0);

    const double u = h * h - 2.0 * n * n + 2.0 * s * s;
    // The test is a negated >= so that NaN also fails and the unity default is returned.
    if (! (u >= 0.0) || ! std::isfinite (u))
        return {};
    const double w = (h - std::sqrt (u)) / 2.0;
    const double x = 12.0 * n * n - 3.0 * h * h - 6.0 * h * w - 3.0 * w * w;
    if (! (x >= 0.0) || ! std::isfinite (x))
        return {};
    const double z = (3.0 * (h - w) - std::sqrt (x)) / 6.0;

    // The taps sum to h, so the corrected gain at the lowest fit point matches the prototype
    // exactly.
    MagnitudeCorrection c { h - w - z, w, z, true };
    if (! std::isfinite (c.c0) || ! std::isfinite (c.c1) || ! std::isfinite (c.c2))
        return {};
    return c;
}

MatchedBiquad designMatchedBiquad (double f0, double gainDb, double q, DesignType type, double fs)
{
    const auto prototype = makeAnalogPrototype (q, gainDb, type);
    const auto zeros = matchRoots (prototype.num0, prototype.num1, prototype.num2, f0, fs);
    const auto poles = matchRoots (1.0, prototype.den1, prototype.den2, f0, fs);

    MatchedBiquad design;
    // b0 stays 1, so the numerator's overall level is left to the correction, whose target ratios
    // include it.
    design.b1 = zeros.first;
    design.b2 = zeros.second;
    design.a1 = poles.first;
    design.a2 = poles.second;

    const auto correction = fitMagnitudeCorrection (prototype, f0, fs, design);
    design.c0 = correction.c0;
    design.c1 = correction.c1;
    design.c2 = correction.c2;
    design.correctionEnabled = correction.valid;
    return design;
}
} // namespace kestrova::send_edition
