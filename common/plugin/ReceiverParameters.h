#pragma once

#include "common/untrusted/FiniteParameterValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova::common
{
// Parameter IDs both receiver generations share; they key state, presets and sync.
namespace receiver_ids
{
inline constexpr const char* receiver = "receiver";
inline constexpr const char* syncEnabled = "sync_enabled";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* amount = "amount";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* lookahead = "lookahead";
} // namespace receiver_ids

// Appends the eight parameters both receivers start with, in host order: receiver, sync_enabled,
// attack, release, amount, threshold, bypass, lookahead. The receiver choices read
// receiverChoicePrefix + "1".."4".
void appendSharedReceiverParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                     const juce::String& receiverChoicePrefix);

// The skew that puts centre at the middle of a control over [start, end], in single precision.
float skewForCentre (float start, float end, float centre) noexcept;

// A boolean parameter is on from 0.5; a choice index is its value to the nearest integer.
inline bool isOn (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr && finiteSwitchValue (*p);
}
} // namespace kestrova::common
