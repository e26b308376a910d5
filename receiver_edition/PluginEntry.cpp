#include "receiver_edition/KestrovaReceiverAudioProcessor.h"

#include "common/update/UpdateNotification.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new kestrova::receiver_edition::KestrovaReceiverAudioProcessor();
    // The first receiver of the process starts the daily update check. It is started here, where
    // the host creates the plug-in, rather than in the engine's constructor, so that tests which
    // build engines directly never report to the service.
    kestrova::common::launchUsagePing (kestrova::common::editionReceiverProduct);
    return processor;
}
