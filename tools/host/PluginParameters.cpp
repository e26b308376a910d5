/*
 * Maps scenario parameter settings onto a hosted plug-in's parameters and reads them back. Each
 * setting's id is matched against a hosted parameter's ID, either as the string itself or in its
 * hashed VST3 form. The value is converted to 0..1 according to the setting's form, and the text
 * the plug-in then reports is returned. parameterValues dumps every parameter as JSON.
 */
#include "tools/host/PluginParameters.h"

#include "tools/host/HostError.h"

namespace kestrova::host
{
juce::String vst3ParamIdFor (const juce::String& stringId)
{
    // The mask keeps the unsigned value below 2^31, so the decimal string is never negative; for
    // example, a hash of -5 becomes 2147483643.
    return juce::String ((juce::uint32) stringId.hashCode() & 0x7fffffffu);
}

namespace
{
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& id)
{
    const auto hashed = vst3ParamIdFor (id);

    for (auto* param : p.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if (hosted->getParameterID() == hashed || hosted->getParameterID() == id)
                return param;

    return nullptr;
}

float normalisedValueFor (juce::AudioProcessorParameter& param, const ParameterSetting& s)
{
    switch (s.form)
    {
        case ParameterSetting::Form::normalised:
            return (float) juce::jlimit (0.0, 1.0, s.number);

        case ParameterSetting::Form::text:
            return param.getValueForText (s.text);

        case ParameterSetting::Form::plain:
            break;
    }

    // Choices and switches take their index; anything continuous goes through the plug-in's own
    // text-to-value conversion, which knows its range, skew and snapping.
    if (param.isDiscrete() && param.getNumSteps() > 1)
        return (float) juce::jlimit (0.0, 1.0, s.number / (param.getNumSteps() - 1));

    return param.getValueForText (juce::String (s.number, 6));
}

} // namespace

juce::StringArray applyParameters (juce::AudioPluginInstance& p, const juce::String& pluginName,
                                   const std::vector<ParameterSetting>& settings)
{
    juce::StringArray applied;

    for (auto& s : settings)
    {
        auto* param = findParameter (p, s.id);

        if (param == nullptr)
        {
            juce::StringArray names;

            for (auto* q : p.getParameters())
                names.add (q->getName (64).quoted());

            // fail throws, so the loop stops at the first unknown ID and the settings already
            // applied stay set.
            fail ("\"" + pluginName + "\" has no parameter \"" + s.id + "\" (it has " + names.joinIntoString (", ") + ")");
        }

        param->setValue (normalisedValueFor (*param, s));
        applied.add (s.id + "=" + param->getCurrentValueAsText());
    }

    return applied;
}

juce::var parameterValues (juce::AudioPluginInstance& p)
{
    auto* values = new juce::DynamicObject();

    for (auto* param : p.getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        // A parameter that is not a hosted one is keyed by its index instead.
        const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String (param->getParameterIndex());
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", param->getName (64));
        entry->setProperty ("value", param->getValue());
        entry->setProperty ("text", param->getCurrentValueAsText());
        values->setProperty (id, juce::var (entry));
    }

    return juce::var (values);
}
} // namespace kestrova::host
