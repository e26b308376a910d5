#include "send_edition/dsp/StereoSvfCascade.h"

namespace kestrova::send_edition
{
StereoCascade::StereoCascade (const SvfCoefficients* const (&c)[3], SvfState* const (&l)[3],
                              SvfState* const (&r)[3]) noexcept
    : coefficients { c[0], c[1], c[2] }, left { l[0], l[1], l[2] }, right { r[0], r[1], r[2] }
{
#if KESTROVA_STEREO_SSE
    for (int b = 0; b < 3; ++b)
    {
        const auto& k = *c[b];
        const auto& sl = *l[b];
        const auto& sr = *r[b];
        bands[b] = { _mm_set1_ps (k.g + k.k), _mm_set1_ps (k.g), _mm_set1_ps (k.a),
                     _mm_set1_ps (k.mHp), _mm_set1_ps (k.mBp), _mm_set1_ps (k.mLp),
                     _mm_set1_ps (k.c0), _mm_set1_ps (k.c1), _mm_set1_ps (k.c2), k.correctionEnabled,
                     _mm_setr_ps (sl.s1, sr.s1, 0, 0), _mm_setr_ps (sl.s2, sr.s2, 0, 0),
                     _mm_setr_ps (sl.y1, sr.y1, 0, 0), _mm_setr_ps (sl.y2, sr.y2, 0, 0) };
    }
#endif
}

void StereoCascade::finish() noexcept
{
    for (int b = 0; b < 3; ++b)
    {
#if KESTROVA_STEREO_SSE
        alignas (16) float v[4][4];
        _mm_store_ps (v[0], bands[b].s1);
        _mm_store_ps (v[1], bands[b].s2);
        _mm_store_ps (v[2], bands[b].y1);
        _mm_store_ps (v[3], bands[b].y2);
        *left[b] = { v[0][0], v[1][0], v[2][0], v[3][0] };
        *right[b] = { v[0][1], v[1][1], v[2][1], v[3][1] };
#endif
        SvfFilter::recoverIfNonFinite (*left[b]);
        SvfFilter::recoverIfNonFinite (*right[b]);
    }
}
} // namespace kestrova::send_edition
