/*
 * Converts between a parameter's 0..1 value and its plain value, so synced settings travel in each
 * parameter's own units.
 */
#include "common/sync/PlainValue.h"

#include "common/untrusted/FiniteParameterValue.h"

namespace kestrova::common
{
float readPlainValue (const juce::RangedAudioParameter* parameter) noexcept
{
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    // NaN reads as the default; the value is clamped and snapped, so a choice yields a whole
    // index.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, finiteNormalisedValue (*parameter))));
}

void applyPlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr)
        return;
    const auto normalised = parameter->getNormalisableRange().convertTo0to1 (plainValue);
    // A value already held starts no host gesture.
    if (std::abs (normalised - parameter->getValue()) <= 0.001f)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}
} // namespace kestrova::common
