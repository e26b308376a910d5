/*
 * Builds a track's whole input buffer. The input is either a WAV placed at an offset on the
 * timeline, or one mono generated signal (dc, sine, seeded noise, synthetic voice or a chord loop)
 * that is peak-normalised to the spec's level and copied to every channel. Either kind is then
 * gated to the spec's on-segments with linear edge ramps. The fill helpers write only channel 0,
 * and normalisation runs before gating, so the level refers to the ungated signal.
 */
#include "tools/host/SignalGenerators.h"

#include "tools/host/WavFiles.h"

#include <cmath>
#include <stdexcept>

namespace kestrova::host
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void fillSine (juce::AudioBuffer<float>& b, double freq, double sr)
{
    // Phase comes from the sample index each time, so no error builds up; at 440 Hz and 48 kHz one
    // cycle spans about 109.1 samples.
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, (float) std::sin (twoPi * freq * i / sr));
}

void fillNoise (juce::AudioBuffer<float>& b, juce::uint32 seed)
{
    // The same seed gives the same sequence, so a noise input repeats exactly between runs; values
    // lie in [-1, 1).
    juce::Random rng ((juce::int64) seed);

    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, rng.nextFloat() * 2.0f - 1.0f);
}

// A voiced, speech-like signal: a gliding glottal pulse train (harmonics with a falling
// spectrum) shaped by two moving formant-like resonances, chopped into syllables of 120-300 ms
// separated by short gaps.
void fillVoice (juce::AudioBuffer<float>& b, juce::uint32 seed, double sr)
{
    juce::Random rng ((juce::int64) seed);
    const int n = b.getNumSamples();
    double phase = 0.0, syllableEnd = 0.0, gapEnd = 0.0, pitch = 140.0, targetPitch = 140.0;
    double f1 = 600.0, f2 = 1400.0;
    double t = 0.0;

    for (int i = 0; i < n; ++i, t = i / sr)
    {
        // A new syllable starts once the previous gap has passed: lengths fall between 0.12 and
        // 0.30 s, gaps between 0.03 and 0.12 s.
        if (t >= gapEnd)
        {
            // A new syllable: its length, the gap after it, its pitch and vowel.
            const double len = 0.12 + 0.18 * rng.nextDouble();
            syllableEnd = t + len;
            gapEnd = syllableEnd + 0.03 + 0.09 * rng.nextDouble();
            targetPitch = 110.0 + 70.0 * rng.nextDouble();
            f1 = 300.0 + 500.0 * rng.nextDouble();
            f2 = 900.0 + 1500.0 * rng.nextDouble();
        }

        float s = 0.0f;

        if (t < syllableEnd)
        {
            // One-pole glide: pitch moves 0.05% of the way to its target each sample, a time
            // constant of 2000 samples (about 42 ms at 48 kHz).
            pitch += (targetPitch - pitch) * 0.0005;
            phase = std::fmod (phase + pitch / sr, 1.0);
            double v = 0.0;

            for (int h = 1; h <= 24; ++h)
            {
                const double fh = h * pitch;
                // Two bell-shaped peaks, at f1 (150 Hz wide) and at f2 (250 Hz wide, 0.6 high),
                // plus a 0.05 floor, divided by h: a harmonic far from f2 that sits on f1 gets
                // about 1.05 / h.
                const double formant = 1.0 / (1.0 + std::pow ((fh - f1) / 150.0, 2.0))
                                     + 0.6 / (1.0 + std::pow ((fh - f2) / 250.0, 2.0));
                v += (formant + 0.05) / h * std::sin (twoPi * h * phase);
            }

            s = (float) v;
        }

        b.setSample (0, i, s);
    }

    // Syllable envelope: smooth onsets and decays so it reads like speech rather than gated tones.
    double env = 0.0;

    for (int i = 0; i < n; ++i)
    {
        // Gaps were written as exact zeros, so a non-zero sample marks a syllable.
        const bool on = b.getSample (0, i) != 0.0f;
        // Attack is 0.004 and release 0.002 per sample at 48 kHz; the 48000 / sr factor keeps the
        // times roughly equal at other rates.
        env += ((on ? 1.0 : 0.0) - env) * (on ? 0.004 : 0.002) * (48000.0 / sr);
        b.setSample (0, i, (float) (b.getSample (0, i) * env));
    }
}

// Sustained chords (C, A minor, F, G) with a bass note, changing every two seconds.
void fillMusic (juce::AudioBuffer<float>& b, double sr)
{
    static const double chords[4][4] = { { 130.81, 261.63, 329.63, 392.00 },
                                         { 110.00, 261.63, 329.63, 440.00 },
                                         { 87.31, 261.63, 349.23, 440.00 },
                                         { 98.00, 246.94, 293.66, 392.00 } };

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / sr;
        // Chords change every 2 s: t = 5.3 gives (int) 2.65 = 2, the third chord, and t = 9 gives
        // 4 % 4 = 0.
        const int chord = (int) (t / 2.0) % 4;
        const double inChord = std::fmod (t, 2.0);
        // A 50 ms linear attack times a decay from 1.0 towards 0.6: about 0.97 at 0.05 s and about
        // 0.62 at 2 s.
        const double env = std::min (1.0, inChord / 0.05) * (0.6 + 0.4 * std::exp (-inChord * 1.5));
        double v = 0.0;

        for (int k = 0; k < 4; ++k)
        {
            const double f = chords[chord][k];
            v += std::sin (twoPi * f * t) + 0.3 * std::sin (twoPi * 2.0 * f * t) + 0.15 * std::sin (twoPi * 3.0 * f * t);
        }

        b.setSample (0, i, (float) (v * env));
    }
}

void normalisePeak (juce::AudioBuffer<float>& b, double levelDb)
{
    const auto peak = b.getMagnitude (0, 0, b.getNumSamples());

    // An all-zero buffer, such as the one an unrecognised type leaves, stays silent instead of
    // being divided by zero.
    if (peak > 0.0f)
        b.applyGain ((float) (juce::Decibels::decibelsToGain (levelDb, -1000.0) / peak));
}

void applySegments (juce::AudioBuffer<float>& b, const SignalSpec& spec, double sr)
{
    if (spec.segments.empty())
        return;

    const auto ramp = std::max (0.0, spec.rampMs * 0.001 * sr);

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        double g = 0.0;

        for (auto [start, end] : spec.segments)
        {
            const auto s0 = std::llround (start * sr), s1 = std::llround (end * sr);

            if (i >= s0 && i < s1)
            {
                // Distance to the nearer edge, counting from 1: with a 480-sample ramp (10 ms at
                // 48 kHz) the gain runs 1/480, 2/480 and so on from the start, and the last sample
                // before s1 gets 1/480.
                const double edge = std::min (i - s0 + 1, s1 - i);
                g = ramp > 0.0 ? std::min (1.0, edge / ramp) : 1.0;
                // The first segment that holds the sample decides its gain; overlapping segments
                // are not summed.
                break;
            }
        }

        for (int c = 0; c < b.getNumChannels(); ++c)
            b.setSample (c, i, (float) (b.getSample (c, i) * g));
    }
}
} // namespace

juce::int64 wavLengthAt (const juce::File& file, double sampleRate)
{
    return readWavInfo (file, sampleRate);
}

juce::AudioBuffer<float> renderSignal (const SignalSpec& spec, int numChannels, int numSamples, double sr)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    out.clear();

    if (spec.type == "wav")
    {
        // The offset is clamped to the buffer, so a file that starts beyond the render reads zero
        // samples and the track stays silent.
        const auto offset = (int) std::min<juce::int64> (numSamples, std::llround (spec.startSeconds * sr));
        const auto file = readWavResampled (spec.file, numChannels, numSamples - offset, sr);

        for (int c = 0; c < numChannels; ++c)
            out.copyFrom (c, offset, file, c, 0, numSamples - offset);
    }
    else if (spec.type != "silence")
    {
        juce::AudioBuffer<float> mono (1, numSamples);
        mono.clear();

        if (spec.type == "dc")
            juce::FloatVectorOperations::fill (mono.getWritePointer (0), 1.0f, numSamples);
        else if (spec.type == "sine")
            fillSine (mono, spec.frequency, sr);
        else if (spec.type == "noise")
            fillNoise (mono, spec.seed);
        else if (spec.type == "voice")
            fillVoice (mono, spec.seed, sr);
        else if (spec.type == "music")
            fillMusic (mono, sr);

        normalisePeak (mono, spec.levelDb);

        for (int c = 0; c < numChannels; ++c)
            out.copyFrom (c, 0, mono, 0, 0, numSamples);
    }

    applySegments (out, spec, sr);
    return out;
}
} // namespace kestrova::host
