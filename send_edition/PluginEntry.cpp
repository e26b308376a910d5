/*
 * Plug-in entry point: it gives the host a new send-edition processor.
 */
#include "send_edition/KestrovaSendAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::send_edition::KestrovaSendAudioProcessor();
}
