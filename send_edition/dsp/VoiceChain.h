#pragma once

#include "send_edition/dsp/Compressor.h"
#include "send_edition/dsp/Equaliser.h"

namespace kestrova::send_edition
{
struct VoiceSettings
{
    bool compressorOn = false;
    bool equaliserOn = false;
    bool compressorFirst = true;
    CompressorSettings compressor;
    EqualiserSettings equaliser;
};

// The send's voice processing: compressor and equaliser in the order the user chose. With both on
// a stereo block runs through them sample by sample, so that the compressor's and the filters'
// recursions overlap; the result is the same as one after the other over the block.
class VoiceChain
{
public:
    void prepare (double sampleRate, int numChannels);
    void process (float* const* channels, int numChannels, int numSamples, const VoiceSettings& settings) noexcept;

    float gainReductionDb() const noexcept { return compressor.gainReductionDb; }

    CompressorState compressor;
    ThreeBandEqualiser equaliser;

private:
    void compressThenEqualise (float* const* channels, int numSamples, StereoCascade& cascade) noexcept;
    void equaliseThenCompress (float* const* channels, int numSamples, StereoCascade& cascade) noexcept;
};
} // namespace kestrova::send_edition
