#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new kestrova::receiver_edition::KestrovaReceiverAudioProcessor();
}
