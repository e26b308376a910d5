/*
 * Implements the snapshot and editor-cycles commands on one shared start: loadWithDisplay checks
 * for a display, gives the run its own bus prefix, then loads and prepares the bundle on the
 * message thread. Both then open the editor in an EditorWindow, and every window and instance is
 * created and destroyed through callOnMessageThread, the window always before the instance.
 * Snapshot grabs the window until two grabs agree and are not one flat colour, then writes a PNG.
 * Editor-cycles runs an audio thread that calls processBlock at a device's pace while the editor
 * is opened and closed. It counts heap calls and locks made with the bundle's code on the stack,
 * then prints a JSON report.
 */
#include "tools/host/EditorCommands.h"

#include "tools/host/CommandLine.h"
#include "tools/host/HeapCalls.h"
#include "tools/host/LockCalls.h"
#include "tools/host/MessageThread.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/WindowCapture.h"

#include "platform/ProcessEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace kestrova::host
{
namespace
{
// Every load and every process call in both commands uses this rate and block size, and the audio
// thread's pace comes from them: one block each 512 / 48000 s, about 10.67 ms.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A plug-in's editor on the desktop, undecorated, at the top left of the screen so that nothing
// covers it.
class EditorWindow : public juce::Component
{
public:
    // Takes ownership of the editor and sizes itself to it. It then shows itself as a top-level
    // desktop window with no style flags, brought to the front without taking keyboard focus.
    explicit EditorWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        addToDesktop (0);
        setTopLeftPosition (0, 0);
        setVisible (true);
        toFront (false);
    }

    // The editor is detached before it is deleted, so it is never destroyed while still a child of
    // this window.
    ~EditorWindow() override
    {
        removeChildComponent (editor.get());
        editor.reset();
    }

    // The window is opaque, so it must fill every pixel; black shows wherever the editor does not
    // cover it.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::AudioProcessorEditor& getEditor() { return *editor; }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Gives the plug-in a bus of its own unless the caller chose one.
void usePrivateBusUnlessGiven()
{
    // A prefix made of "editor" and the process id keeps two runs at once apart; a prefix already
    // in the environment is left as it is.
    if (std::getenv ("KESTROVA_SHM_PREFIX") == nullptr)
        platform::setEnvironmentVariable ("KESTROVA_SHM_PREFIX", ("editor" + std::to_string (platform::currentProcessId())).c_str());
}

// Resolves the bundle path against the working directory, then loads and prepares the instance on
// the message thread. It fails when the instance has no editor, and the instance may then already
// exist, so the caller must still call release.
juce::Result loadForEditor (const juce::String& bundlePath, LoadedPlugin& plugin)
{
    auto result = juce::Result::ok();

    callOnMessageThread ([&]
    {
        result = loadVst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath), sampleRate,
                                 blockSize, plugin);

        if (result.wasOk())
        {
            plugin.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin.instance->prepareToPlay (sampleRate, blockSize);

            if (! plugin.instance->hasEditor())
                result = juce::Result::fail ("the plug-in has no editor");
        }
    });

    return result;
}

// Must run on the message thread. Returns null when the instance makes no editor; otherwise the
// new window owns the editor.
std::unique_ptr<EditorWindow> openEditor (juce::AudioPluginInstance& instance)
{
    auto* editor = instance.createEditorIfNeeded();
    return editor != nullptr ? std::make_unique<EditorWindow> (editor) : nullptr;
}

// Frees the instance on the message thread; a plug-in that never loaded, or was already released,
// is left alone.
void release (LoadedPlugin& plugin)
{
    callOnMessageThread ([&]
    {
        if (plugin.instance != nullptr)
        {
            plugin.instance->releaseResources();
            plugin.instance.reset();
        }
    });
}

// Returns true only when both images have the same bounds, match pixel for pixel and have at least
// one pixel that differs from the top-left one. Two equal all-black grabs give false, so a window
// not yet painted is not taken.
bool sameAndNotBlank (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const auto first = a.getPixelAt (0, 0);
    bool varied = false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            if (p != b.getPixelAt (x, y))
                return false;
            varied = varied || p != first;
        }

    return varied;
}

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// What both commands start with once their arguments are read: a display, a bus of the plug-in's
// own and the bundle loaded and prepared. 0 when the command can go on, else its exit code (the
// reason printed).
int loadWithDisplay (const char* command, const juce::String& bundlePath, LoadedPlugin& plugin)
{
    if (! haveDisplay())
    {
        std::cerr << "kestrova_host: " << command << " needs an X display (run it under scripts/with-display.sh)\n";
        return 2;
    }

    usePrivateBusUnlessGiven();

    // A load failure still releases whatever was created before returning 1.
    if (const auto loaded = loadForEditor (bundlePath, plugin); loaded.failed())
    {
        std::cerr << "kestrova_host: " << loaded.getErrorMessage() << "\n";
        release (plugin);
        return 1;
    }

    return 0;
}
} // namespace

int runSnapshotCommand (const juce::StringArray& args)
{
    CommandLine cl (args);
    const auto bundlePath = cl.positional (0);
    const auto outPath = cl.positional (1);
    // Clamped to 100 ms .. 60 s, so --settle-ms 5 waits 100 ms.
    const auto settleMs = juce::jlimit (100, 60000, cl.intOption ("--settle-ms", 1500));

    if (bundlePath.isEmpty() || outPath.isEmpty())
    {
        std::cerr << "usage: kestrova_host snapshot BUNDLE.vst3 OUT.png [--settle-ms N]\n";
        return 2;
    }

    LoadedPlugin plugin;

    if (const auto failed = loadWithDisplay ("snapshot", bundlePath, plugin); failed != 0)
        return failed;

    std::unique_ptr<EditorWindow> window;
    callOnMessageThread ([&] { window = openEditor (*plugin.instance); });

    if (window == nullptr)
    {
        std::cerr << "kestrova_host: the plug-in made no editor\n";
        release (plugin);
        return 1;
    }

    // The plug-in paints on its own connection to the display, driven by our message loop, and
    // on a busy machine may start late: after the settling time, the picture is taken once two
    // grabs in a row agree and show more than one colour (or after a few seconds more).
    sleepMs (settleMs);

    juce::Image image, previous;
    // Makes at most 50 grabs 100 ms apart, about five seconds past the settling time; if no two
    // agree, the last grab is written as it is.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        callOnMessageThread ([&] { image = grabWindow (*window); });

        if (image.isValid() && previous.isValid() && sameAndNotBlank (image, previous))
            break;

        // juce::Image copies share their pixels, so a deep copy keeps the earlier grab from
        // changing with the next one.
        previous = image.createCopy();
        sleepMs (100);
    }

    // The window goes first, on the message thread, and the instance after it, since the editor
    // refers to the processor it was made for.
    callOnMessageThread ([&] { window.reset(); });
    release (plugin);

    if (! image.isValid())
    {
        std::cerr << "kestrova_host: could not read the editor's window\n";
        return 1;
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    // FileOutputStream writes at the end of an existing file, so any old file is removed first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "kestrova_host: could not write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << image.getWidth() << "x" << image.getHeight() << " " << out.getFullPathName() << std::endl;
    return 0;
}

int runEditorCyclesCommand (const juce::StringArray& args)
{
    CommandLine cl (args);
    const auto bundlePath = cl.positional (0);
    // Clamped to 1..10000 cycles, each editor kept open for 0..10000 ms.
    const auto cycles = juce::jlimit (1, 10000, cl.intOption ("--cycles", 20));
    const auto openMs = juce::jlimit (0, 10000, cl.intOption ("--open-ms", 100));

    if (bundlePath.isEmpty())
    {
        std::cerr << "usage: kestrova_host editor-cycles BUNDLE.vst3 [--cycles N] [--open-ms N]\n";
        return 2;
    }

    LoadedPlugin plugin;

    if (const auto failed = loadWithDisplay ("editor-cycles", bundlePath, plugin); failed != 0)
        return failed;

    std::atomic<bool> playing { true };
    // Written by the audio thread and read here only after the join.
    std::atomic<long> blocks { 0 }, nonFinite { 0 };
    HeapCalls heapCalls;
    LockCalls lockCalls;
    LoadedModule bundleCode;
    callOnMessageThread ([&] { bundleCode = bundleCodeOf (*plugin.instance); });

    // Blocks at the pace of a device (one per block length), a tone in both channels.
    std::thread audio ([&]
    {
        auto& instance = *plugin.instance;
        // One buffer serves input and output, with as many channels as the wider side; the MIDI
        // buffer stays empty throughout.
        juce::AudioBuffer<float> buffer (juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        // 1e6 * 512 / 48000 = 10666.67, truncated by the cast to 10666 µs.
        const auto period = std::chrono::microseconds ((long) (1.0e6 * blockSize / sampleRate));
        // Deadlines are absolute, each one period after the last, so processing time does not make
        // the pace drift. After a late block, the following blocks run without sleeping until the
        // schedule is met again.
        auto next = std::chrono::steady_clock::now();
        double phase = 0.0;

        while (playing.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = (float) (0.25 * std::sin (phase));
                // 440 Hz advances the phase by about 0.0576 radians per sample.
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / sampleRate;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.setSample (ch, i, s);
            }

            {
                // Only the processBlock call is inside the counting scopes; filling and checking
                // the buffer are not counted.
                ScopedHeapCounting countingHeapCalls (heapCalls, bundleCode);
                ScopedLockCounting countingLocks (lockCalls, bundleCode);
                instance.processBlock (buffer, midi);
            }

            // Each non-finite sample in any channel adds one.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        nonFinite.fetch_add (1);

            blocks.fetch_add (1);
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    long rssAfterWarmUp = -1;
    bool allOpened = true;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::unique_ptr<EditorWindow> window;
        callOnMessageThread ([&] { window = openEditor (*plugin.instance); });
        // Once any cycle gets no editor, allOpened stays false.
        allOpened = allOpened && window != nullptr;
        sleepMs (openMs);
        callOnMessageThread ([&] { window.reset(); });

        // Resident memory is read after cycle 4 (the fifth), or after the last cycle when there
        // are fewer. With --cycles 3 that is cycle 2, so the value is always set.
        if (cycle == juce::jmin (4, cycles - 1))
            rssAfterWarmUp = residentKilobytes();
    }

    // The audio thread calls into the instance until it is joined, so the join comes before the
    // final memory reading and the release.
    playing = false;
    audio.join();
    const auto rssAtEnd = residentKilobytes();
    release (plugin);

    auto* report = new juce::DynamicObject();
    report->setProperty ("cycles", cycles);
    report->setProperty ("allOpened", allOpened);
    report->setProperty ("blocks", (juce::int64) blocks.load());
    report->setProperty ("nonFiniteSamples", (juce::int64) nonFinite.load());
    report->setProperty ("rssAfterWarmUpKb", (juce::int64) rssAfterWarmUp);
    report->setProperty ("rssAtEndKb", (juce::int64) rssAtEnd);

    // JUCE's VST3 wrapper takes the plug-in's callback lock once in every process call, around
    // processBlock (uncontended unless the plug-in suspends itself): that lock is allowed, and any
    // other is not, above all one taken under it, inside the plug-in's processing.
    bool audioThreadClean = true;

    // When a counter is not available, its check is skipped and cannot fail the run.
    if (HeapCalls::isAvailable())
    {
        report->setProperty ("processHeapCalls", heapCallsReport (heapCalls));
        audioThreadClean = audioThreadClean && heapCalls.allocations == 0 && heapCalls.frees == 0;
    }

    if (LockCalls::isAvailable())
    {
        auto* locks = new juce::DynamicObject();
        locks->setProperty ("taken", (juce::int64) lockCalls.locks);
        locks->setProperty ("nested", (juce::int64) lockCalls.nested);
        report->setProperty ("processLocks", juce::var (locks));
        // With 500 blocks played, 500 locks and no nested ones pass; 501 locks fail.
        audioThreadClean = audioThreadClean && lockCalls.nested == 0 && lockCalls.locks == blocks.load();
    }

    report->setProperty ("audioThreadClean", audioThreadClean);
    std::cout << juce::JSON::toString (juce::var (report)) << std::endl;
    // Exit 0 only when every editor opened and no available check failed.
    return allOpened && audioThreadClean ? 0 : 1;
}
} // namespace kestrova::host
