#pragma once

#include "send_edition/dsp/SvfFilter.h"

namespace kestrova::send_edition
{
// Runs two channels through three designed bands in cascade, both channels in the lanes of one
// SIMD register where the target has SSE. Each lane performs exactly the single-precision
// operations of SvfFilter::tick, so the result is the same bit for bit as band after band.
void processStereoCascade (const SvfCoefficients* const (&coefficients)[3], SvfState* const (&left)[3],
                           SvfState* const (&right)[3], float* leftSamples, float* rightSamples,
                           int numSamples) noexcept;
} // namespace kestrova::send_edition
