#pragma once

#include "common/dsp/GainCurve.h"

namespace kestrova::common
{
// How long a full 0→1 attack lasts for a given attack setting. The edition bends the line above
// 70 ms so that 1000 ms stays 1000 ms; the first generation keeps it linear.
enum class AttackLengthRule
{
    kneed,
    linear
};

// The ducking envelope between 0 (no ducking) and 1 (full duck): raised-cosine attack, release
// along the gain curve, then a one-pole smoother. One instance per ducker, audio thread only.
class GainTransition
{
public:
    static constexpr double kLinearAttackFactor = 5.841121495327103;
    static constexpr double kReleaseFactor = 5.995203836930456;

    explicit GainTransition (AttackLengthRule rule) noexcept;

    // Recomputes attackSamples and releaseSamples from the seconds and the rate.
    void updateLengths() noexcept;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    void setSmoothingCoeff (float coeff) noexcept { smoothingCoeff = coeff; }
    void setTimes (float attack, float release) noexcept;

    // Starts a new transition when the target changes: from where the envelope is, with a length
    // in proportion to the distance left.
    void setTarget (bool aboveThreshold) noexcept;

    // One sample: advance the transition and return the smoothed envelope.
    float next() noexcept;

    // n samples of next() into out; returns their peak. Exactly the same values as calling
    // next() n times, but a settled envelope (no transition, smoother at its fixed point) is
    // filled without running the recursion.
    float fill (float* out, int n) noexcept;

    // Back to rest at 0 with no transition running (releasing keeps its value).
    void reset() noexcept;

    double getAttackSamples() const noexcept { return attackSamples; }
    double getReleaseSamples() const noexcept { return releaseSamples; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getSmoothingCoeff() const noexcept { return smoothingCoeff; }
    float getCurrent() const noexcept { return current; }
    float getSmoothed() const noexcept { return smoothed; }
    float getTarget() const noexcept { return target; }
    double getLength() const noexcept { return length; }
    bool isReleasing() const noexcept { return releasing; }
    bool isRunning() const noexcept { return length > position; }
    const GainCurveTable& getGainCurveTable() const noexcept { return gainCurveTable; }

private:
    AttackLengthRule attackRule;
    GainCurveTable gainCurveTable {};
    bool releasing = false;
    double sampleRate = 48000.0;
    float smoothingCoeff = 1.0f;
    float attackSeconds = 0.005f;
    float releaseSeconds = 0.15f;
    double attackSamples = 0.0;
    double releaseSamples = 0.0;
    float target = 0.0f;
    float start = 0.0f;
    float current = 0.0f;
    float smoothed = 0.0f;
    double position = 0.0;
    double length = 0.0;
    // cos and sin of π × position ÷ length, advanced by a rotation per sample instead of a cos
    // call (error grows by about one double ulp per step: far below float resolution).
    double cosPhase = 1.0, sinPhase = 0.0, cosStep = 1.0, sinStep = 0.0;
};

// Full attack in milliseconds for an attack setting in milliseconds under a rule.
double fullAttackMs (double attackMs, AttackLengthRule rule) noexcept;
} // namespace kestrova::common
