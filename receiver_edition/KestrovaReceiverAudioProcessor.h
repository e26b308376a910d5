#pragma once

#include "common/dsp/Ducker.h"
#include "common/dsp/PeakHoldMeter.h"
#include "common/plugin/ReceiverProcessorBase.h"
#include "receiver_edition/ReceiverEditionParameters.h"

namespace kestrova::receiver_edition
{
// Segment and parameters of the edition receivers' sync.
inline const common::ParamSyncLayout<9> kParamSyncLayout { "tovrel17_ParamSyncII_v2", kSyncedParameterIds, 8 };

// The edition receiver "RECEIVE+KestrovaXENRA": ducks (and carves) its delayed audio under the
// voice peaks that the sends publish on the bus, with a sidechain meter and a nine-value sync.
class KestrovaReceiverAudioProcessor : public common::SyncedReceiverProcessor<9>
{
public:
    KestrovaReceiverAudioProcessor();
    ~KestrovaReceiverAudioProcessor() override;

    void pushDuckerParameters() noexcept override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    common::PeakHoldMeter sidechainLevelMeter;
    common::Ducker ducker;

private:
    void prepareGainStage (double sampleRate, int maximumBlockSize) override;
    void resetGainStage() noexcept override { ducker.reset(); }
    void duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept override;
    void onBypassedBlock() noexcept override { sidechainLevelMeter.clear(); }
    bool isDuckerParameter (const juce::String& parameterID) const noexcept override;

    juce::RangedAudioParameter* eqCarveParam = nullptr;
    juce::RangedAudioParameter* carveFreqParam = nullptr;
    juce::RangedAudioParameter* carveDepthParam = nullptr;
    juce::RangedAudioParameter* carveWidthParam = nullptr;
};
} // namespace kestrova::receiver_edition
