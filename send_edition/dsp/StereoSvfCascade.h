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

    inline void tick (float& l, float& r) noexcept;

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
    struct Band
    {
        __m128 gk, g, a, mHp, mBp, mLp, c0, c1, c2;
        bool correction;
        __m128 s1, s2, y1, y2; // lane 0 left, lane 1 right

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
            return out;
        }
    };
    Band bands[3];
#endif
    const SvfCoefficients* coefficients[3];
    SvfState* left[3];
    SvfState* right[3];
};

inline void StereoCascade::tick (float& l, float& r) noexcept
{
#if KESTROVA_STEREO_SSE
    const __m128 y = bands[2].tick (bands[1].tick (bands[0].tick (_mm_setr_ps (l, r, 0.0f, 0.0f))));
    l = _mm_cvtss_f32 (y);
    r = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    l = SvfFilter::tick (*coefficients[2], *left[2], SvfFilter::tick (*coefficients[1], *left[1], SvfFilter::tick (*coefficients[0], *left[0], l)));
    r = SvfFilter::tick (*coefficients[2], *right[2], SvfFilter::tick (*coefficients[1], *right[1], SvfFilter::tick (*coefficients[0], *right[0], r)));
#endif
}
template <typename Alongside>
void StereoCascade::process (float* l, float* r, int n, Alongside&& alongside) noexcept
{
    if (n <= 0)
        return;
#if KESTROVA_STEREO_SSE
    // Local copies: stores through the sample pointers cannot reach them, so the states stay in
    // registers. The bands run skewed: band 0 on sample i, band 1 on i - 1 and band 2 on i - 2,
    // so the three recursions of one step are independent and overlap instead of waiting for one
    // another. Every band still sees its samples in order: the result is the same bit for bit.
    Band b0 = bands[0], b1 = bands[1], b2 = bands[2];
    auto in = [l, r] (int i) { return _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)); };
    auto out = [l, r] (int i, __m128 y)
    {
        _mm_store_ss (l + i, y);
        _mm_store_ss (r + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    };

    __m128 p0 = b0.tick (in (0)); // band 0's output, waiting for band 1
    alongside (0);
    if (n == 1)
    {
        out (0, b2.tick (b1.tick (p0)));
    }
    else
    {
        __m128 p1 = b1.tick (p0); // band 1's output, waiting for band 2
        p0 = b0.tick (in (1));
        alongside (1);
        for (int i = 2; i < n; ++i)
        {
            const __m128 y2 = b2.tick (p1);
            p1 = b1.tick (p0);
            p0 = b0.tick (in (i));
            out (i - 2, y2);
            alongside (i);
        }
        out (n - 2, b2.tick (p1));
        out (n - 1, b2.tick (b1.tick (p0)));
    }
    bands[0] = b0;
    bands[1] = b1;
    bands[2] = b2;
#else
    for (int i = 0; i < n; ++i)
    {
        tick (l[i], r[i]);
        alongside (i);
    }
#endif
}
} // namespace kestrova::send_edition
