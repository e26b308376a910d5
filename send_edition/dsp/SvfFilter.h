#pragma once

#include "send_edition/dsp/EqualiserDesign.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace kestrova::send_edition
{
struct SvfCoefficients
{
    float g = 1.0f, k = 2.0f, a = 0.25f;
    float mHp = 1.0f, mBp = 2.0f, mLp = 1.0f;
    float c0 = 1.0f, c1 = 0.0f, c2 = 0.0f;
    bool correctionEnabled = false;
};

struct SvfState
{
    float s1 = 0.0f, s2 = 0.0f; // integrator states
    float y1 = 0.0f, y2 = 0.0f; // last two outputs before the correction
};

// Computes the trapezoidal state-variable realisation of a matched biquad, whose mix of high-pass,
// band-pass and low-pass outputs reproduces the biquad's transfer function. Returns false (and
// leaves `out` alone) when the design gives no finite realisation.
bool makeSvfCoefficients (const MatchedBiquad& design, SvfCoefficients& out);

// One equaliser band's filter: a state-variable stage followed by the three-tap correction.
// Coefficient updates never reset the states; only the first one after `resize` enables them.
class SvfFilter
{
public:
    SvfFilter() = default;
    explicit SvfFilter (int numChannels) { resize (numChannels); }

    // Allocates; message thread only. The filter is back to undesigned with no channel ready.
    void resize (int numChannels);
    int getNumChannels() const noexcept { return static_cast<int> (states.size()); }

    void setCoefficients (const MatchedBiquad& design) noexcept;
    const SvfCoefficients& getCoefficients() const noexcept { return coefficients; }
    bool isDesigned() const noexcept { return designed; }

    // Filters the first min(numChannels, the filter's channels) channels; null pointers are skipped.
    void process (float* const* destination, const float* const* source, int numChannels,
                  int numSamples) noexcept;
    void clearState() noexcept;

    // Channel ch of the filter over one block; nothing when undesigned or out of range.
    void processChannel (int ch, float* destination, const float* source, int numSamples) noexcept;

    // One sample through the state-variable stage and the correction, in single precision.
    static inline float tick (const SvfCoefficients& c, SvfState& s, float x) noexcept
    {
        const float hp = (x - (c.g + c.k) * s.s1 - s.s2) * c.a;
        const float bp = c.g * hp + s.s1;
        s.s1 = 2.0f * bp - s.s1;
        const float lp = c.g * bp + s.s2;
        s.s2 = 2.0f * lp - s.s2;
        const float y = c.mHp * hp + c.mBp * bp + c.mLp * lp;
        if (! c.correctionEnabled)
            return y;
        const float out = c.c0 * y + c.c1 * s.y1 + c.c2 * s.y2; // history holds uncorrected outputs
        s.y2 = s.y1;
        s.y1 = y;
        return out;
    }

    // A state that turned non-finite (one NaN or inf input sample) is zeroed, so the recursion
    // does not produce NaN for ever.
    static inline void recoverIfNonFinite (SvfState& s) noexcept
    {
        if (! (std::isfinite (s.s1) && std::isfinite (s.s2) && std::isfinite (s.y1) && std::isfinite (s.y2)))
            s = {};
    }

    // The cascade path of ThreeBandEqualiser works on the states directly.
    SvfState* channelStates() noexcept { return states.data(); }

private:

    SvfCoefficients coefficients;
    bool designed = false;
    std::vector<SvfState> states;
};
} // namespace kestrova::send_edition
