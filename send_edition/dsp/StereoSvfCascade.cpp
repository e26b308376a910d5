#include "send_edition/dsp/StereoSvfCascade.h"

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTROVA_STEREO_SSE 1
#endif

namespace kestrova::send_edition
{
#if KESTROVA_STEREO_SSE
namespace
{
struct BandLanes
{
    __m128 gk, g, a, mHp, mBp, mLp, c0, c1, c2;
    bool correction;
    __m128 s1, s2, y1, y2; // lane 0 left, lane 1 right

    BandLanes (const SvfCoefficients& c, const SvfState& l, const SvfState& r)
        : gk (_mm_set1_ps (c.g + c.k)), g (_mm_set1_ps (c.g)), a (_mm_set1_ps (c.a)),
          mHp (_mm_set1_ps (c.mHp)), mBp (_mm_set1_ps (c.mBp)), mLp (_mm_set1_ps (c.mLp)),
          c0 (_mm_set1_ps (c.c0)), c1 (_mm_set1_ps (c.c1)), c2 (_mm_set1_ps (c.c2)),
          correction (c.correctionEnabled),
          s1 (_mm_setr_ps (l.s1, r.s1, 0, 0)), s2 (_mm_setr_ps (l.s2, r.s2, 0, 0)),
          y1 (_mm_setr_ps (l.y1, r.y1, 0, 0)), y2 (_mm_setr_ps (l.y2, r.y2, 0, 0))
    {
    }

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

    void store (SvfState& l, SvfState& r) const noexcept
    {
        alignas (16) float v[4][4];
        _mm_store_ps (v[0], s1);
        _mm_store_ps (v[1], s2);
        _mm_store_ps (v[2], y1);
        _mm_store_ps (v[3], y2);
        l = { v[0][0], v[1][0], v[2][0], v[3][0] };
        r = { v[0][1], v[1][1], v[2][1], v[3][1] };
    }
};
} // namespace

void processStereoCascade (const SvfCoefficients* const (&c)[3], SvfState* const (&left)[3],
                           SvfState* const (&right)[3], float* l, float* r, int numSamples) noexcept
{
    BandLanes b0 (*c[0], *left[0], *right[0]);
    BandLanes b1 (*c[1], *left[1], *right[1]);
    BandLanes b2 (*c[2], *left[2], *right[2]);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 y = b2.tick (b1.tick (b0.tick (_mm_setr_ps (l[i], r[i], 0.0f, 0.0f))));
        l[i] = _mm_cvtss_f32 (y);
        r[i] = _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    b0.store (*left[0], *right[0]);
    b1.store (*left[1], *right[1]);
    b2.store (*left[2], *right[2]);
}
#else
void processStereoCascade (const SvfCoefficients* const (&c)[3], SvfState* const (&left)[3],
                           SvfState* const (&right)[3], float* l, float* r, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        l[i] = SvfFilter::tick (*c[2], *left[2], SvfFilter::tick (*c[1], *left[1], SvfFilter::tick (*c[0], *left[0], l[i])));
        r[i] = SvfFilter::tick (*c[2], *right[2], SvfFilter::tick (*c[1], *right[1], SvfFilter::tick (*c[0], *right[0], r[i])));
    }
}
#endif
} // namespace kestrova::send_edition
