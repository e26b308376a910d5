// The voice processing inside the processor: order, pre/post, displayed gain reduction, and the
// roads that must not crash or poison the audio.
#include "send_edition/KestrovaSendAudioProcessor.h"
#include "tests/send_edition/SendTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kestrova::send_edition;

namespace
{
// This fixture drives a single processor through its parameters and processBlock, and compares the
// results with ReferenceChain.
class SendEditionVoice : public ::testing::Test
{
protected:
    SendEditionVoice() { kestrova::test::usePrivateSharedMemory ("voice"); }

    // Takes a value in real units, such as 12 dB or 80, and converts it through the parameter's
    // range before setting it as the normalised value.
    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Produces a 440 Hz sine at 48 kHz, at 0.8 on the left channel and 0.4 on the right. offset
    // continues the phase, so block k built with offset k*n joins the previous block without a
    // step.
    static juce::AudioBuffer<float> loudSine (int n, int offset = 0)
    {
        return kestrova::test::makeBuffer (2, n, [offset] (int ch, int i) {
            return 0.8f * float (std::sin (2.0 * std::numbers::pi * 440.0 * (i + offset) / 48000.0)) * (ch == 0 ? 1.0f : 0.5f);
        });
    }

    // clock is declared before processor, so the fake clock overrides are already installed when
    // the processor is built and are removed only after it is destroyed.
    kestrova::test::FakeMillisecondCounter clock;
    KestrovaSendAudioProcessor processor;
};

// The same chain built from the DSP classes directly.
struct ReferenceChain
{
    // After each run, gainReductionDb holds the reduction of the block just processed. The tests
    // read it as the expected readout.
    CompressorState compressor;
    ThreeBandEqualiser equaliser;
    CompressorSettings compressorSettings;
    EqualiserSettings equaliserSettings;

    // Prepared for 48 kHz and two channels, the same values the tests pass to prepare, so both
    // chains filter identically.
    ReferenceChain()
    {
        compressor.prepare (48000.0);
        equaliser.prepare (48000.0, 2);
    }

    // Runs compressor then equaliser, or the reverse, on the same buffer in place, as the
    // compressorFirst parameter selects.
    void run (juce::AudioBuffer<float>& b, bool compressorFirst)
    {
        auto* const* ch = b.getArrayOfWritePointers();
        const int n = b.getNumSamples();
        if (compressorFirst)
        {
            compressor.process (ch, 2, n, compressorSettings);
            equaliser.process (ch, 2, n, equaliserSettings);
        }
        else
        {
            equaliser.process (ch, 2, n, equaliserSettings);
            compressor.process (ch, 2, n, compressorSettings);
        }
    }
};
} // namespace

// The reference sets only threshold and peak gain and keeps the other settings at their defaults.
// The sample-exact match therefore also requires the processor's parameter defaults to equal those
// settings.
TEST_F (SendEditionVoice, ChainOrderFollowsCompressorFirst)
{
    for (bool compressorFirst : { true, false })
    {
        set ("compEnabled", 1);
        set ("eqEnabled", 1);
        set ("compressorFirst", compressorFirst ? 1.0f : 0.0f);
        set ("compThreshold", 80);
        set ("peakGain", 12);
        // The processor is re-prepared and the reference is rebuilt on each pass, so the second
        // order starts from cleared filter and compressor state rather than the first pass's
        // leftovers.
        kestrova::test::prepare (processor, 48000.0, 512);

        ReferenceChain reference;
        reference.compressorSettings.compThreshold = 80;
        reference.equaliserSettings.peakGain = 12;

        for (int block = 0; block < 8; ++block)
        {
            auto buffer = loudSine (512, block * 512);
            auto expected = loudSine (512, block * 512);
            run (buffer);
            reference.run (expected, compressorFirst);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_FLOAT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << compressorFirst;
        }
    }
}

TEST_F (SendEditionVoice, DisplayedReductionLinesUpWithTheDelayWhenPreProcessing)
{
    set ("compEnabled", 1);
    set ("compThreshold", 100);
    // 100 ms at 48 kHz is 4800 samples, which is exactly ten blocks of 480.
    processor.setLookaheadMs (100); // 4800 samples
    for (bool pre : { true, false })
    {
        set ("preProcess", pre ? 1.0f : 0.0f);
        kestrova::test::prepare (processor, 48000.0, 480);
        ReferenceChain reference;
        reference.compressorSettings.compThreshold = 100;
        std::vector<float> history;
        for (int block = 0; block < 20; ++block)
        {
            auto buffer = loudSine (480, block * 480);
            // Post-processing compresses the delayed voice, whose first 4800 samples are silence.
            auto shadow = pre ? loudSine (480, block * 480) : loudSine (480, block * 480 - 4800);
            // Post mode sees the delayed voice, and blocks 0 to 9 cover its first 4800 samples,
            // which are silence. The shadow buffer is cleared to match.
            if (! pre && block < 10)
                shadow.clear();
            run (buffer);
            reference.run (shadow, true);
            history.push_back (reference.compressor.gainReductionDb);
            // When pre-processing, the readout lags by the 4800-sample delay. Block 9 ends at
            // (9+1)*480 = 4800, so it still shows 0, and block 10 shows history[0], the reduction
            // of block 0.
            const float shown = processor.getDisplayGainReductionDb();
            if (! pre)
                EXPECT_EQ (shown, reference.compressor.gainReductionDb) << block;
            else if ((block + 1) * 480 <= 4800)
                EXPECT_EQ (shown, 0.0f) << block;
            else
                EXPECT_EQ (shown, history[size_t (block - 10)]) << block; // the block that ended 4800 samples ago
        }
    }
}

TEST_F (SendEditionVoice, PreProcessRunsBeforeTheDelayPostOnTheDelayedOutputOnly)
{
    // Make-up gain alone is linear, so both orders give the delayed, amplified voice; what differs
    // is that post-processing starts on the delayed (silent) head.
    set ("compEnabled", 1);
    // 6 dB of make-up gain is a linear factor of about 1.99526, the factor checked below.
    set ("compMakeup", 6);
    // 1 ms is 48 samples, so sample 10 lies in the delayed silent head and sample 200 lies in the
    // delayed signal.
    processor.setLookaheadMs (1); // 48 samples
    for (bool pre : { true, false })
    {
        set ("preProcess", pre ? 1.0f : 0.0f);
        kestrova::test::prepare (processor, 48000.0, 256);
        auto buffer = kestrova::test::makeBuffer (2, 256, [] (int, int) { return 0.001f; });
        run (buffer);
        // The result is exactly zero in both modes. Pre mode reads the delay line's initial
        // silence, and post mode applies make-up gain to silence.
        EXPECT_EQ (buffer.getSample (0, 10), 0.0f);
        EXPECT_NEAR (buffer.getSample (0, 200), 0.001f * 1.99526f, 1e-6f) << pre;
    }
}

TEST_F (SendEditionVoice, ProcessBeforePrepareAndNarrowBuffersAreSafe)
{
    set ("compEnabled", 1);
    set ("eqEnabled", 1);
    set ("peakGain", 6);
    auto early = loudSine (128);
    // Only finiteness is checked here, because processing before prepare has no reference output
    // to compare against.
    run (early); // never prepared: filters not built yet
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE (std::isfinite (early.getSample (0, i)));

    kestrova::test::prepare (processor, 48000.0, 128);
    // One channel is passed after preparing with the host's default channel layout, so the
    // processor must cope with fewer channels than it expects.
    juce::AudioBuffer<float> mono (1, 128);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    run (mono); // fewer channels than prepared for
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE (std::isfinite (mono.getSample (0, i)));
}

TEST_F (SendEditionVoice, OneNonFiniteSampleDoesNotPoisonLaterBlocks)
{
    set ("compEnabled", 1);
    set ("eqEnabled", 1);
    set ("peakGain", 6);
    set ("lowShelfGain", -6);
    kestrova::test::prepare (processor, 48000.0, 256);
    auto poisoned = loudSine (256);
    // A NaN on the left channel and an infinity on the right go into one block. Blocks 1 to 3 then
    // carry clean input and must come out finite on every sample.
    poisoned.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    poisoned.setSample (1, 120, std::numeric_limits<float>::infinity());
    run (poisoned);
    for (int block = 1; block < 4; ++block)
    {
        auto buffer = loudSine (256, block * 256);
        run (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block << " " << ch << " " << i;
    }
    // The gain-reduction readout must also stay finite after the bad block.
    EXPECT_TRUE (std::isfinite (processor.getDisplayGainReductionDb()));
}

TEST_F (SendEditionVoice, BypassedRoadSkipsTheVoiceAndZeroesTheReadouts)
{
    set ("compEnabled", 1);
    set ("compMakeup", 6);
    kestrova::test::prepare (processor, 48000.0, 64);
    auto buffer = kestrova::test::makeBuffer (2, 64, [] (int, int) { return 0.25f; });
    juce::MidiBuffer midi;
    // Despite compressor make-up gain being set, the bypassed path returns the input unchanged
    // (0.25 at the last sample) and resets both readouts to 0.
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 63), 0.25f);
    EXPECT_EQ (processor.getDisplayGainReductionDb(), 0.0f);
    EXPECT_EQ (processor.getOutputLevel(), 0.0f);
}
