/*
 * Moves audio between JUCE buffers and WAV files for the host tool: writeWav stores a buffer as
 * 32-bit WAV, readWavInfo reports a file's length converted to a chosen rate, and readWavResampled
 * loads a whole file, maps its channels and resamples it into a buffer of fixed size. Both readers
 * open files through openReader, which registers the basic formats on each call.
 */
#include "tools/host/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <stdexcept>

namespace kestrova::host
{
namespace
{
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}
} // namespace

juce::Result writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    // The old file is deleted first because a JUCE file output stream appends to an existing file,
    // which would leave old data after the new one.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("cannot create a WAV writer for " + file.getFullPathName());

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("writing failed: " + file.getFullPathName());

    return juce::Result::ok();
}

juce::int64 readWavInfo (const juce::File& file, double sampleRate)
{
    auto reader = openReader (file);

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0;

    // Rounds up so the length covers the whole file: 44100 samples at 44100 Hz, asked for at 48000
    // Hz, give 48000.
    return (juce::int64) std::ceil ((double) reader->lengthInSamples * sampleRate / reader->sampleRate);
}

juce::AudioBuffer<float> readWavResampled (const juce::File& file, int numChannels, int numSamples, double sampleRate)
{
    auto reader = openReader (file);

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        throw std::runtime_error (("cannot read audio file " + file.getFullPathName()).toStdString());

    // Caps the length so the sample count fits an int; longer files are cut.
    const auto srcLength = (int) std::min<juce::int64> (reader->lengthInSamples, std::numeric_limits<int>::max() / 4);
    juce::AudioBuffer<float> src ((int) reader->numChannels, srcLength);
    reader->read (&src, 0, srcLength, 0, true, true);

    juce::AudioBuffer<float> out (numChannels, numSamples);
    out.clear();
    const double ratio = reader->sampleRate / sampleRate;

    for (int c = 0; c < numChannels; ++c)
    {
        // Mono files feed every channel; extra file channels are dropped.
        const int srcChannel = std::min (c, src.getNumChannels() - 1);

        if (ratio == 1.0)
        {
            out.copyFrom (c, 0, src, srcChannel, 0, std::min (numSamples, srcLength));
            continue;
        }

        juce::LagrangeInterpolator interpolator;
        // Stops four source samples short of the end so the interpolator stays within srcLength.
        // For example, 48000 source samples at 48 kHz read at 44.1 kHz give a ratio of about 1.088
        // and at most 44096 output samples; the rest stays silent from the clear above.
        const int produced = std::min (numSamples, (int) ((srcLength - 4) / ratio));

        if (produced > 0)
            interpolator.process (ratio, src.getReadPointer (srcChannel), out.getWritePointer (c), produced);
    }

    return out;
}
} // namespace kestrova::host
