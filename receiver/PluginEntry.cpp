/*
 * Host entry point; it returns a new first-generation receiver processor for the host to own.
 */
#include "receiver/KestrovaReceiverAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::receiver::KestrovaReceiverAudioProcessor();
}
