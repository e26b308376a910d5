#pragma once

#include "common/plugin/ReceiverParameters.h"

#include <array>

namespace kestrova::receiver_edition
{
namespace ids
{
using namespace common::receiver_ids;
inline constexpr const char* eqCarve = "eq_carve";
inline constexpr const char* meterSource = "meter_source";
inline constexpr const char* carveFreq = "carve_freq";
inline constexpr const char* carveDepth = "carve_depth";
inline constexpr const char* carveWidth = "carve_width";
} // namespace ids

// The nine settings that sync and presets carry, in block order.
inline constexpr std::array<const char*, 9> kSyncedParameterIds {
    "attack", "release", "amount", "threshold", "eq_carve", "carve_freq", "carve_depth", "carve_width", "lookahead"
};

// The thirteen host parameters in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// carve_freq: 20 Hz..20 kHz with 2 kHz at the middle of the control, quadratic in log frequency
// on each side, snapped to steps that grow with the frequency.
juce::NormalisableRange<float> carveFrequencyRange();
float carveFrequencyFrom0To1 (float start, float end, float proportion) noexcept;
float carveFrequencyTo0To1 (float start, float end, float value) noexcept;
float carveFrequencySnap (float start, float end, float value) noexcept;

juce::String carveFrequencyToText (float value, int maximumLength);
float carveFrequencyFromText (const juce::String& text);
} // namespace kestrova::receiver_edition
