#pragma once

#include "send_edition/dsp/SvfFilter.h"

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTROVA_STEREO_SSE 1
#endif

namespace kestrova::send_edition
{
// Two channels through three designed bands in cascade, sample by sample, both channels in the
// lanes of one SIMD register where the target has SSE. Each lane performs exactly the
// single-precision operations of SvfFilter::tick, so the result is the same bit for bit as band
// after band. Loads the states on construction; finish() stores them back.
class StereoCascade
{
public:
    StereoCascade (const SvfCoefficients* const (&coefficients)[3], SvfState* const (&left)[3],
                   SvfState* const (&right)[3]) noexcept;

    // n samples of both channels in place, with the states held in registers for the whole run,
    // and alongside(i) after sample i: independent work that the processor overlaps with the
    // filters' recursions.
    template <typename Alongside>
    void process (float* l, float* r, int n, Alongside&& alongside) noexcept;
    void process (float* l, float* r, int n) noexcept
    {
        process (l, r, n, [] (int) {});
    }

    // Stores the states, zeroing any that turned non-finite.
    void finish() noexcept;

private:
#if KESTROVA_STEREO_SSE
    // One band per pair of lanes: both channels of band 0 and band 1 share a register (lanes 0, 1
    // and 2, 3), band 2 has one of its own (lanes 0, 1). Every lane performs the scalar filter's
    // operations on its own values.
    struct Band
    {
        __m128 gk, g, a, mHp, mBp, mLp, c0, c1, c2;
        bool correction; // in any lane
        bool mixed;      // in some lanes only: those without take the uncorrected output
        __m128 corrected; // lanes with the correction, all bits set
        __m128 s1, s2, y1, y2;

        __m128 tick (__m128 x) noexcept
        {
            const __m128 two = _mm_set1_ps (2.0f);
            const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gk, s1)), s2), a);
            const __m128 bp = _mm_add_ps (_mm_mul_ps (g, hp), s1);
            s1 = _mm_sub_ps (_mm_mul_ps (two, bp), s1);
            const __m128 lp = _mm_add_ps (_mm_mul_ps (g, bp), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (two, lp), s2);
            const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (mHp, hp), _mm_mul_ps (mBp, bp)), _mm_mul_ps (mLp, lp));
            if (! correction)
                return y;
            const __m128 out = _mm_add_ps (_mm_add_ps (_mm_mul_ps (c0, y), _mm_mul_ps (c1, y1)), _mm_mul_ps (c2, y2));
            y2 = y1;
            y1 = y;
            if (! mixed)
                return out;
            return _mm_or_ps (_mm_and_ps (corrected, out), _mm_andnot_ps (corrected, y));
        }

        // A tick that advances only the lanes chosen by keep (the others keep their states).
        template <typename Keep>
        __m128 tickLanes (__m128 x, Keep keep) noexcept
        {
            const Band before = *this;
            const __m128 y = tick (x);
            s1 = keep (s1, before.s1);
            s2 = keep (s2, before.s2);
            y1 = keep (y1, before.y1);
            y2 = keep (y2, before.y2);
            return y;
        }
    };
    Band pair; // bands 0 and 1
    Band last; // band 2
#endif
    const SvfCoefficients* coefficients[3];
    SvfState* left[3];
    SvfState* right[3];
};

template <typename Alongside>
void StereoCascade::process (float* l, float* r, int n, Alongside&& alongside) noexcept
{
    if (n <= 0)
        return;
#if KESTROVA_STEREO_SSE
    // Local copies: stores through the sample pointers cannot reach them, so the states stay in
    // registers. The bands run skewed: band 0 on sample i, band 1 on i - 1 and band 2 on i - 2,
    // so the three recursions of one step are independent and overlap instead of waiting for one
    // another, and bands 0 and 1 share one register. Every band still sees its samples in order:
    // the result is the same bit for bit.
    Band b01 = pair, b2 = last;
    auto in = [l, r] (int i) { return _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)); };
    auto out = [l, r] (int i, __m128 y)
    {
        _mm_store_ss (l + i, y);
        _mm_store_ss (r + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    };
    auto band1Output = [] (__m128 y) { return _mm_movehl_ps (y, y); };

    // Band 0 alone on the first sample, band 1 alone after the last.
    auto lowFrom = [] (__m128 low, __m128 high) { return _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 2, 1, 0)); };
    __m128 y01 = b01.tickLanes (in (0), lowFrom);
    alongside (0);
    for (int i = 1; i < n; ++i)
    {
        const __m128 toLast = band1Output (y01); // band 1 on sample i - 2
        y01 = b01.tick (_mm_movelh_ps (in (i), y01));
        if (i >= 2)
            out (i - 2, b2.tick (toLast));
        alongside (i);
    }
    if (n >= 2)
        out (n - 2, b2.tick (band1Output (y01)));
    y01 = b01.tickLanes (_mm_movelh_ps (_mm_setzero_ps(), y01), [&] (__m128 now, __m128 before) { return lowFrom (before, now); });
    out (n - 1, b2.tick (band1Output (y01)));
    pair = b01;
    last = b2;
#else
    for (int i = 0; i < n; ++i)
    {
        for (int b = 0; b < 3; ++b)
        {
            l[i] = SvfFilter::tick (*coefficients[b], *left[b], l[i]);
            r[i] = SvfFilter::tick (*coefficients[b], *right[b], r[i]);
        }
        alongside (i);
    }
#endif
}
} // namespace kestrova::send_edition
