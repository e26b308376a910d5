/*
 * Entry point that gives the host a new first-generation send processor, which the host then owns.
 */
#include "send/KestrovaSendAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::send::KestrovaSendAudioProcessor();
}
