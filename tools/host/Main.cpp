// kestrova_host: a console VST3 host for our tests and the demo.
//   kestrova_host info BUNDLE.vst3 [--sample-rate SR] [--block N]
//   kestrova_host render SCENARIO.json [--only TRACK[,TRACK]] [--barrier FILE --rank R --ranks N]
//                                      [--report FILE] [--after FILE] [--loaded FILE]
//   kestrova_host describe BUNDLE.vst3 [--shm-prefix P]   (the render's out-of-process scan)
//   kestrova_host snapshot BUNDLE.vst3 OUT.png [--settle-ms N]     (needs an X display)
//   kestrova_host editor-cycles BUNDLE.vst3 [--cycles N] [--open-ms N]   (needs an X display)
//   kestrova_host state BUNDLE.vst3 STATE_FILE... [--blocks N] [--long-block N]   (states as a host restores them)
// tools/host/README.md describes the scenario format.
#include "tools/host/EditorCommands.h"
#include "tools/host/InfoCommand.h"
#include "tools/host/MessageThread.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/Renderer.h"
#include "tools/host/StateCommand.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: kestrova_host info BUNDLE.vst3 [--sample-rate SR] [--block N]\n"
                 "       kestrova_host render SCENARIO.json [--only TRACKS] [--barrier FILE --rank R --ranks N]"
                 " [--report FILE]\n"
                 "                          [--after FILE] [--loaded FILE]\n"
                 "       kestrova_host snapshot BUNDLE.vst3 OUT.png [--settle-ms N]\n"
                 "       kestrova_host editor-cycles BUNDLE.vst3 [--cycles N] [--open-ms N]\n"
                 "       kestrova_host state BUNDLE.vst3 STATE_FILE... [--sample-rate SR] [--block N] [--blocks N]"
                 " [--long-block N]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    const auto command = args[0];
    args.remove (0);

    if (! juce::StringArray { "info", "render", "describe", "snapshot", "editor-cycles", "state" }.contains (command))
        return usage();

    return kestrova::host::runWithMessageLoop ([&]
    {
        try
        {
            return command == "info"       ? kestrova::host::runInfoCommand (args)
                 : command == "describe" ? kestrova::host::runDescribeCommand (args)
                 : command == "snapshot" ? kestrova::host::runSnapshotCommand (args)
                 : command == "editor-cycles" ? kestrova::host::runEditorCyclesCommand (args)
                 : command == "state" ? kestrova::host::runStateCommand (args)
                                         : kestrova::host::runRenderCommand (args);
        }
        catch (const std::exception& e)
        {
            std::cerr << "kestrova_host: " << e.what() << "\n";
            return 1;
        }
    });
}
