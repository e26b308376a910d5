/*
 * Loads three bands' coefficients and both channels' states into SSE registers on construction,
 * and finish writes the states back. In the SSE build the states live in pair and last in between,
 * so finish must run before they are read elsewhere. In both builds finish also zeroes any state
 * that is non-finite.
 */
#include "send_edition/dsp/StereoSvfCascade.h"

namespace kestrova::send_edition
{
StereoCascade::StereoCascade (const SvfCoefficients* const (&c)[3], SvfState* const (&l)[3],
                              SvfState* const (&r)[3]) noexcept
    : coefficients { c[0], c[1], c[2] }, left { l[0], l[1], l[2] }, right { r[0], r[1], r[2] }
{
#if KESTROVA_STEREO_SSE
    // Lanes 0, 1 from band lo, lanes 2, 3 from band hi.
    auto band = [&] (int lo, int hi)
    {
        const auto& p = *c[lo];
        const auto& q = *c[hi];
        auto lanes = [] (float a, float b) { return _mm_setr_ps (a, a, b, b); };
        // When neither band in a register has the correction, tick skips the correction step for
        // all four lanes.
        const bool anyCorrection = p.correctionEnabled || q.correctionEnabled;
        Band result { lanes (p.g + p.k, q.g + q.k), lanes (p.g, q.g), lanes (p.a, q.a),
                      lanes (p.mHp, q.mHp), lanes (p.mBp, q.mBp), lanes (p.mLp, q.mLp),
                      lanes (p.c0, q.c0), lanes (p.c1, q.c1), lanes (p.c2, q.c2),
                      anyCorrection, p.correctionEnabled != q.correctionEnabled,
                      _mm_castsi128_ps (_mm_setr_epi32 (-int (p.correctionEnabled), -int (p.correctionEnabled),
                                                        -int (q.correctionEnabled), -int (q.correctionEnabled))),
                      _mm_setr_ps (l[lo]->s1, r[lo]->s1, l[hi]->s1, r[hi]->s1),
                      _mm_setr_ps (l[lo]->s2, r[lo]->s2, l[hi]->s2, r[hi]->s2),
                      _mm_setr_ps (l[lo]->y1, r[lo]->y1, l[hi]->y1, r[hi]->y1),
                      _mm_setr_ps (l[lo]->y2, r[lo]->y2, l[hi]->y2, r[hi]->y2) };
        return result;
    };
    pair = band (0, 1);
    // Band 2 fills both halves of its register, but finish stores back only lanes 0 and 1.
    last = band (2, 2);
#endif
}

void StereoCascade::finish() noexcept
{
#if KESTROVA_STEREO_SSE
    // Lane j of a band's registers back into the states of band (lanes 0, 1: lo; 2, 3: hi). The
    // last outputs are stored only where the correction ran: without it they stay as they were.
    auto store = [this] (const Band& band, int lo, int hi)
    {
        alignas (16) float v[4][4];
        _mm_store_ps (v[0], band.s1);
        _mm_store_ps (v[1], band.s2);
        _mm_store_ps (v[2], band.y1);
        _mm_store_ps (v[3], band.y2);
        SvfState* states[4] = { left[lo], right[lo], left[hi], right[hi] };
        const int lanes = lo == hi ? 2 : 4;
        for (int j = 0; j < lanes; ++j)
        {
            states[j]->s1 = v[0][j];
            states[j]->s2 = v[1][j];
            // Lanes 0 and 1 belong to band lo and lanes 2 and 3 to band hi, the same way the
            // constructor packed them.
            if (coefficients[j < 2 ? lo : hi]->correctionEnabled)
            {
                states[j]->y1 = v[2][j];
                states[j]->y2 = v[3][j];
            }
        }
    };
    store (pair, 0, 1);
    store (last, 2, 2);
#endif
    // This runs in both builds, so states that a NaN or infinite sample made non-finite restart
    // from zero.
    for (int b = 0; b < 3; ++b)
    {
        SvfFilter::recoverIfNonFinite (*left[b]);
        SvfFilter::recoverIfNonFinite (*right[b]);
    }
}
} // namespace kestrova::send_edition
