#pragma once

#include <array>

namespace kestrova::common
{
// b0, b1, b2, a1, a2 of a second-order section, normalised by a0.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

// The part of the peak (bell) filter of the audio cookbook that does not depend on the gain.
struct PeakFilterShape
{
    float alpha = 0.0f; // sin(omega) / 2Q
    float c2 = -2.0f;   // −2 cos(omega)
};
PeakFilterShape makePeakFilterShape (double sampleRate, float frequency, float q) noexcept;
BiquadCoefficients makePeakCoefficients (const PeakFilterShape& shape, float gainFactor) noexcept;

// The bell in single precision: gainFactor is the linear gain at the centre (1 is flat).
// sampleRate must be above 0.
BiquadCoefficients makePeakCoefficients (double sampleRate, float frequency, float q, float gainFactor) noexcept;

// One channel's transposed direct form II state. y is substituted into the state updates
// (s1' = (b1 − a1·b0)·x + s2 − a1·s1, s2' = (b2 − a2·b0)·x − a2·s1), which are the same states
// but leave one multiply and one add on the recursion instead of two of each.
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    float process (const BiquadCoefficients& c, float x) noexcept
    {
        const auto y = c.b0 * x + s1;
        const auto next1 = ((c.b1 - c.a1 * c.b0) * x + s2) - c.a1 * s1;
        s2 = (c.b2 - c.a2 * c.b0) * x - c.a2 * s1;
        s1 = next1;
        return y;
    }
    void reset() noexcept { s1 = s2 = 0.0f; }
};

// The edition's EQ carve: a bell cut on channels 0 and 1 whose depth follows the ducking
// envelope, with coefficients recomputed at most once per 32-sample chunk. New settings are not
// taken at once while the filters hold audio: their state was shaped by the coefficients in use,
// and far-off coefficients turn it into a burst far louder than the music. The frequency, width
// and depth in use glide to the settings instead, at rates slow enough that no change lifts the
// output more than a fraction of a dB above what either setting gives when held.
class PeakFilterCarve
{
public:
    static constexpr int kChunk = 32;
    static constexpr int kChannels = 2;
    static constexpr float kFrequencyGlideOctavesPerSecond = 20.0f;
    static constexpr float kWidthGlideOctavesPerSecond = 5.0f;
    static constexpr float kDepthGlideDbPerSecond = 50.0f;

    // Rate 0 or below would make the coefficients NaN; the carve then runs at 48000 Hz.
    void prepare (double sampleRate) noexcept;

    void setSettings (float frequencyHz, float depthDb, float width) noexcept;

    // Filters n samples from offset of channels 0 and 1; envelope[i] belongs to sample offset + i.
    void process (const float* envelope, float* const* channels, int numChannels, int offset, int n) noexcept;

    // Clears both states and forces new coefficients.
    void resetFilters() noexcept;

    float getDepthDb() const noexcept { return depthDb; }
    double getSampleRate() const noexcept { return sampleRate; }
    // Of the settings, not of a glide on its way to them.
    float frequencyInUse() const noexcept;
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

private:
    float widthInUse() const noexcept;
    // With clear states there is nothing for new coefficients to disturb: no glide.
    void takeSettingsAtOnce() noexcept;
    // Moves the running frequency, width and depth one chunk of n samples towards the settings;
    // true when they moved.
    bool glide (int n) noexcept;
    void updateCoefficients (float cutDb) noexcept;

    float frequency = 2000.0f;
    float depthDb = 12.0f;
    float width = 0.7f;
    double sampleRate = 44100.0;
    float lastCutDb = -1.0f;
    // What the filters run at: the settings, or a glide on its way to them.
    float runningFrequency = 2000.0f;
    float runningWidth = 0.7f;
    float runningDepthDb = 12.0f;
    bool statesClear = true;
    PeakFilterShape shape;
    BiquadCoefficients coefficients;
    std::array<BiquadState, kChannels> states {};
};
} // namespace kestrova::common
