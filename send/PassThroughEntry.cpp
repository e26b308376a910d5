/*
 * Entry point that returns a PassThroughProcessor under the send's name "SEND-Kestrova"; the
 * caller owns it.
 */
#include "common/plugin/PassThroughProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::common::PassThroughProcessor ("SEND-Kestrova");
}
