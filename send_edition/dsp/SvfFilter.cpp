/*
 * Converts a matched biquad into state-variable coefficients, and SvfFilter runs them over blocks.
 * setCoefficients is the only way a design reaches the filter, and processing does nothing until a
 * finite design has been accepted after resize.
 */
#include "send_edition/dsp/SvfFilter.h"

#include <algorithm>
#include <cmath>

namespace kestrova::send_edition
{
bool makeSvfCoefficients (const MatchedBiquad& d, SvfCoefficients& out)
{
    SvfCoefficients c;
    // g and k come from the poles alone. Worked case: a1 = a2 = 0 with b0 = 1 and b1 = b2 = 0
    // gives g = 1, k = 2, h = 4, a = 0.25, mHp = 1, mBp = 2 and mLp = 1, which are the defaults of
    // SvfCoefficients.
    c.g = static_cast<float> (std::sqrt ((1.0 + d.a1 + d.a2) / (1.0 - d.a1 + d.a2)));
    c.k = static_cast<float> (2.0 * (1.0 - d.a2) / std::sqrt (d.a2 * d.a2 + 2.0 * d.a2 - d.a1 * d.a1 + 1.0));
    // h in single precision from the stored g and k, so `a` matches what the kernel multiplies.
    const float h = 1.0f + c.g * (c.g + c.k);
    c.a = 1.0f / h;
    const double hd = h;
    const double g = c.g;
    c.mHp = static_cast<float> ((d.b0 - d.b1 + d.b2) * hd / 4.0);
    c.mBp = static_cast<float> ((d.b0 - d.b2) * hd / (2.0 * g));
    c.mLp = static_cast<float> ((d.b0 + d.b1 + d.b2) * hd / (4.0 * g * g));
    c.c0 = static_cast<float> (d.c0);
    c.c1 = static_cast<float> (d.c1);
    c.c2 = static_cast<float> (d.c2);
    c.correctionEnabled = d.correctionEnabled;

    // A negative square-root argument or a zero divisor shows up here as NaN or infinity, and
    // `out` is then left untouched.
    for (float v : { c.g, c.k, c.a, c.mHp, c.mBp, c.mLp, c.c0, c.c1, c.c2 })
        if (! std::isfinite (v))
            return false;
    out = c;
    return true;
}

void SvfFilter::resize (int numChannels)
{
    states.assign (static_cast<std::size_t> (std::max (numChannels, 0)), SvfState {});
    designed = false;
}

void SvfFilter::setCoefficients (const MatchedBiquad& design) noexcept
{
    // A design without a finite realisation keeps the previous coefficients rather than
    // poisoning the states with NaN.
    if (! makeSvfCoefficients (design, coefficients))
        return;
    // Only the first accepted design after resize clears the states; later designs keep them, so
    // the filter continues from its current state.
    if (! designed)
    {
        clearState();
        designed = true;
    }
}

void SvfFilter::clearState() noexcept
{
    std::fill (states.begin(), states.end(), SvfState {});
}

void SvfFilter::process (float* const* destination, const float* const* source, int numChannels,
                         int numSamples) noexcept
{
    if (destination == nullptr || source == nullptr)
        return;
    for (int ch = 0; ch < numChannels; ++ch)
        processChannel (ch, destination[ch], source[ch], numSamples);
}

void SvfFilter::processChannel (int ch, float* destination, const float* source, int numSamples) noexcept
{
    if (! designed || ch < 0 || ch >= getNumChannels() || destination == nullptr || source == nullptr)
        return;
    auto& state = states[static_cast<std::size_t> (ch)];
    for (int i = 0; i < numSamples; ++i)
        destination[i] = tick (coefficients, state, source[i]);
    // The check runs once per block, so a non-finite sample spoils at most the rest of this block.
    recoverIfNonFinite (state);
}
} // namespace kestrova::send_edition
