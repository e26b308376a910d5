#pragma once

#include "common/plugin/ReceiverParameters.h"
#include "common/plugin/ReceiverProcessorBase.h"
#include "receiver/Ducker.h"

namespace kestrova::receiver
{
// The five settings first-generation receivers share, in block order, and their segment.
inline constexpr std::array<const char*, 5> kSyncedParameterIds { "attack", "release", "amount", "threshold", "lookahead" };
inline const common::ParamSyncLayout<5> kParamSyncLayout { "tovrel17_ParamSync_v4", kSyncedParameterIds, 4 };

// The eight host parameters: the shared receiver set with the choices "Receive 1".."Receive 4".
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The first-generation receiver "RECEIVE-Kestrova": the same receiver core as the edition, with
// its own ducker and a five-value sync.
class KestrovaReceiverAudioProcessor : public common::SyncedReceiverProcessor<5>
{
public:
    KestrovaReceiverAudioProcessor();
    ~KestrovaReceiverAudioProcessor() override;

    void pushDuckerParameters() noexcept override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    Ducker ducker;

private:
    void prepareGainStage (double sampleRate, int maximumBlockSize) override;
    void resetGainStage() noexcept override { ducker.reset(); }
    void duck (float sidechainPeak, juce::AudioBuffer<float>& buffer) noexcept override;
};
} // namespace kestrova::receiver
