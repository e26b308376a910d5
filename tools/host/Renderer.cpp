#include "tools/host/Renderer.h"

#include "tools/host/CommandLine.h"
#include "tools/host/HeapCalls.h"
#include "tools/host/HostError.h"
#include "tools/host/LevelPlot.h"
#include "tools/host/MessageThread.h"
#include "tools/host/PluginLoader.h"
#include "tools/host/PluginParameters.h"
#include "tools/host/Scenario.h"
#include "tools/host/SignalGenerators.h"
#include "tools/host/StepBarrier.h"
#include "tools/host/TimelinePlayHead.h"
#include "tools/host/TrackAnalysis.h"
#include "tools/host/WavFiles.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <thread>

namespace kestrova::host
{
namespace
{
struct LatencyRecord
{
    int prepared = 0; // at the start of the pass, after preparing when the host prepares again
    int afterRender = 0, afterSettle = 0;
};

// The longest time between the starts of two blocks of a pass, and of the stopped blocks after it
// (with stoppedProcessingMs): a plug-in may take a gap of 250 ms or more for a stopped transport.
struct PassTiming
{
    double longestBlockGapMs = 0.0; // up to the latencies recorded after the pass
    double longestStoppedBlockGapMs = 0.0; // from the pass's last block to the latencies after settling
    std::chrono::steady_clock::time_point lastBlock;

    void gapUntil (std::chrono::steady_clock::time_point now)
    {
        longestBlockGapMs = std::max (longestBlockGapMs, std::chrono::duration<double, std::milli> (now - lastBlock).count());
        lastBlock = now;
    }
};

struct PluginSlot
{
    const PluginSpec* spec = nullptr;
    LoadedPlugin plugin;
    juce::StringArray appliedSettings; // "id=text" as the plug-in reads them back
    std::vector<LatencyRecord> latencies; // one per pass
    size_t nextChange = 0;             // the first timed change not yet made in this pass
    juce::var finalParameters;         // every parameter's value once the render has settled
    HeapCalls processHeapCalls;        // made by its bundle inside its process calls, from the first block on
    LoadedModule bundleCode;           // where its bundle's code lies
};

struct TrackState
{
    const TrackSpec* spec = nullptr;
    juce::AudioBuffer<float> input, output;
    std::vector<std::unique_ptr<PluginSlot>> chain;
    int readAhead = 0; // with readAhead compensation: the chain's latency at the start of the pass

    // The chain's latency as the host took it at the start of the last pass.
    int chainLatency() const
    {
        int latency = 0;

        for (auto& p : chain)
            latency += p->latencies.empty() ? 0 : p->latencies.back().prepared;

        return latency;
    }

    // The input that the block at `offset` reads, `readAhead` samples on (silence past the end).
    void readInput (int offset, int n)
    {
        const auto from = (juce::int64) offset + readAhead, end = (juce::int64) input.getNumSamples();

        for (int c = 0; c < output.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                output.setSample (c, offset + i, from + i < end ? input.getSample (c, (int) (from + i)) : 0.0f);
    }
};

// The order in which `count` participants take their turn in one block: identity without a seed,
// otherwise a seeded shuffle that every process computes alike.
std::vector<int> blockOrder (juce::int64 block, int count, std::optional<juce::uint32> seed, juce::uint32 salt)
{
    std::vector<int> order ((size_t) count);
    std::iota (order.begin(), order.end(), 0);

    if (seed.has_value() && count > 1)
    {
        juce::Random rng ((juce::int64) *seed * 1000003 + block * 7919 + salt);

        for (int i = count - 1; i > 0; --i)
            std::swap (order[(size_t) i], order[(size_t) rng.nextInt (i + 1)]);
    }

    return order;
}

class RenderSession
{
public:
    RenderSession (Scenario s, juce::StringArray onlyTracks, std::unique_ptr<StepBarrier> b)
        : scenario (std::move (s)), barrier (std::move (b)), playHead (scenario.sampleRate, scenario.playHead)
    {
        numSamples = totalLength();

        for (auto& spec : scenario.tracks)
            if (onlyTracks.isEmpty() || onlyTracks.contains (spec.name))
            {
                auto t = std::make_unique<TrackState>();
                t->spec = &spec;
                t->input = renderSignal (spec.input, spec.channels, numSamples, scenario.sampleRate);
                t->output.setSize (spec.channels, numSamples);
                t->output.clear();
                tracks.push_back (std::move (t));
            }

        if (tracks.empty())
            fail ("--only selects none of the scenario's tracks");
    }

    ~RenderSession()
    {
        stopStoppedBlocks();
        callOnMessageThread ([this]
        {
            for (auto& t : tracks)
                for (auto& p : t->chain)
                {
                    p->plugin.instance->releaseResources();
                    p->plugin.instance.reset();
                }
        });
    }

    // Plug-ins are created in track order and chain order, after every bundle has been scanned
    // elsewhere (see scanVst3BundlesOutOfProcess).
    void loadPlugins()
    {
        std::vector<juce::File> bundles;

        for (auto& t : tracks)
            for (auto& spec : t->spec->chain)
                if (std::find (bundles.begin(), bundles.end(), spec.bundle) == bundles.end())
                    bundles.push_back (spec.bundle);

        std::vector<juce::PluginDescription> descriptions;
        check (scanVst3BundlesOutOfProcess (bundles, descriptions));
        juce::String error;

        callOnMessageThread ([&]
        {
            try
            {
                for (auto& t : tracks)
                    for (auto& spec : t->spec->chain)
                    {
                        auto slot = std::make_unique<PluginSlot>();
                        slot->spec = &spec;
                        const auto& description = descriptions[(size_t) (std::find (bundles.begin(), bundles.end(), spec.bundle) - bundles.begin())];
                        const auto result = createVst3Instance (description, scenario.sampleRate, scenario.blockSize, slot->plugin);

                        if (result.failed())
                            fail (result.getErrorMessage());

                        auto& p = *slot->plugin.instance;
                        const auto set = t->spec->channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
                        juce::AudioProcessor::BusesLayout layout;
                        layout.inputBuses.add (set);
                        layout.outputBuses.add (set);

                        if (! p.setBusesLayout (layout))
                            fail ("\"" + slot->plugin.description.name + "\" refuses a " + set.getDescription() + " layout");

                        p.setNonRealtime (! scenario.realtime);
                        p.setPlayHead (&playHead);
                        slot->bundleCode = bundleCodeOf (p);
                        slot->appliedSettings = applyParameters (p, slot->plugin.description.name, spec.parameters);
                        t->chain.push_back (std::move (slot));
                    }
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
        });

        if (error.isNotEmpty())
            fail (error);
    }

    // As a DAW opening a project: prepare, restore the saved states, then play each pass. A host
    // that prepares again does so after the restore and before every later pass; one that does
    // not (prepareAgain false) only compensates the latencies the plug-ins report.
    // With stoppedProcessingMs the engine keeps running while the transport is stopped: from the
    // first prepare on, states are restored and stopped changes made while silent blocks arrive,
    // and only a prepare or a pass interrupts them.
    void run()
    {
        const bool keepsProcessing = scenario.stoppedProcessingMs > 0;
        const auto start = (juce::int64) scenario.startSample;
        prepareAll();
        startStoppedBlocks (start);
        // The framework's VST3 hosting hands the parameter values set at load to a plug-in with
        // its next process call: a state restored before that call would be overwritten by them.
        waitForAStoppedRound();

        if (restoreStates() && scenario.prepareAgain)
        {
            stopStoppedBlocks();
            prepareAll();
            startStoppedBlocks (start);
        }

        stayStopped (std::chrono::steady_clock::now(), 0);

        for (int pass = 0; pass < scenario.passes; ++pass)
        {
            stopStoppedBlocks();

            if (pass > 0 && scenario.prepareAgain)
                prepareAll();

            record ([] (LatencyRecord& r, int l) { r.prepared = l; }, true);
            passTimings.push_back (renderPass (pass));
            lastBlockAt.store (passTimings.back().lastBlock);
            record ([] (LatencyRecord& r, int l) { r.afterRender = l; }, false);
            const auto stopped = std::chrono::steady_clock::now();
            passTimings.back().gapUntil (stopped);

            if (pass == scenario.passes - 1 && barrier != nullptr)
                barrier->finish();

            if (keepsProcessing)
                startStoppedBlocks (start + numSamples);

            if (hasStoppedChanges (pass))
            {
                if (! keepsProcessing)
                    stopTransport();
                settle();
                makeStoppedChanges (pass);
            }

            settle();
            stayStopped (stopped, pass + 1);

            record ([] (LatencyRecord& r, int l) { r.afterSettle = l; }, false);

            if (keepsProcessing)
                passTimings.back().longestStoppedBlockGapMs = longestStoppedGapUntil (std::chrono::steady_clock::now());
        }

        stopStoppedBlocks();
        saveStates();
        captureFinalParameters();
    }

    void writeResults (const juce::File& reportFile)
    {
        for (auto& t : tracks)
        {
            if (t->spec->output != juce::File())
                check (writeWav (t->spec->output, t->output, scenario.sampleRate));

            if (t->spec->inputCopy != juce::File())
                check (writeWav (t->spec->inputCopy, t->input, scenario.sampleRate));
        }

        if (scenario.mix.has_value() && scenario.mix->file != juce::File())
        {
            std::vector<RenderedTrack> chosen;

            for (auto& r : rendered())
                if (scenario.mix->tracks.isEmpty() || scenario.mix->tracks.contains (r.name))
                    chosen.push_back (r);

            check (writeWav (scenario.mix->file, mixCompensated (chosen, 2), scenario.sampleRate));
        }

        if (scenario.plot.has_value() && scenario.plot->file != juce::File())
            check (drawLevelPlot (*scenario.plot, rendered(), scenario.sampleRate));

        const auto json = juce::JSON::toString (report(), false);

        if (reportFile != juce::File())
            check (reportFile.replaceWithText (json) ? juce::Result::ok()
                                                     : juce::Result::fail ("cannot write " + reportFile.getFullPathName()));
        else
            std::cout << json << std::endl;
    }

private:
    static void check (const juce::Result& r)
    {
        if (r.failed())
            fail (r.getErrorMessage());
    }

    int totalLength() const
    {
        juce::int64 n = std::llround (scenario.seconds * scenario.sampleRate);

        if (scenario.seconds <= 0.0)
            for (auto& t : scenario.tracks)
                if (t.input.type == "wav")
                    n = std::max (n, wavLengthAt (t.input.file, scenario.sampleRate)
                                         + std::llround (t.input.startSeconds * scenario.sampleRate));

        if (n <= 0)
            fail ("the scenario needs \"seconds\" (or a WAV input to take the length from)");

        if (n > (juce::int64) scenario.sampleRate * 3600)
            fail ("renders are limited to one hour");

        return (int) n;
    }

    void prepareAll()
    {
        callOnMessageThread ([this]
        {
            for (auto& t : tracks)
                for (auto& p : t->chain)
                {
                    auto& inst = *p->plugin.instance;
                    inst.releaseResources();
                    inst.setRateAndBufferSizeDetails (scenario.sampleRate, scenario.blockSize);
                    inst.prepareToPlay (scenario.sampleRate, scenario.blockSize);
                }
        });

        waitForLatencyReports (allPlugins());
    }

    std::vector<juce::AudioPluginInstance*> allPlugins() const
    {
        std::vector<juce::AudioPluginInstance*> all;

        for (auto& t : tracks)
            for (auto& p : t->chain)
                all.push_back (p->plugin.instance.get());

        return all;
    }

    // A thread that calls every plug-in's process as an audio device would, with silence and the
    // play head stopped at `position`, until stopStoppedBlocks. Nothing without stoppedProcessingMs.
    void startStoppedBlocks (juce::int64 position)
    {
        if (scenario.stoppedProcessingMs <= 0)
            return;

        playHead.setPosition (position);
        playHead.setPlaying (false);
        longestStoppedGap.store ({});
        stoppedBlocksRun.store (true);
        stoppedBlocks = std::thread ([this]
        {
            const auto blockTime = std::chrono::microseconds ((juce::int64) (scenario.blockSize * 1.0e6 / scenario.sampleRate));
            auto next = std::chrono::steady_clock::now();
            juce::MidiBuffer midi;
            std::vector<juce::AudioBuffer<float>> silence;

            for (auto& t : tracks)
                silence.emplace_back (t->output.getNumChannels(), scenario.blockSize);

            while (stoppedBlocksRun.load())
            {
                longestStoppedGapUntil (std::chrono::steady_clock::now(), true);

                for (size_t i = 0; i < tracks.size(); ++i)
                {
                    silence[i].clear();

                    for (auto& p : tracks[i]->chain)
                    {
                        midi.clear();
                        process (*p, silence[i], midi);
                    }
                }

                stoppedRounds.fetch_add (1);
                next += blockTime;
                std::this_thread::sleep_until (next);
            }
        });
    }

    // Until every plug-in has had a stopped block since now (at once without stopped blocks).
    void waitForAStoppedRound()
    {
        if (! stoppedBlocks.joinable())
            return;

        // A round under way may have passed a plug-in already: two ends make one whole round.
        const auto target = stoppedRounds.load() + 2;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes (2);

        while (stoppedRounds.load() < target)
        {
            if (std::chrono::steady_clock::now() > limit)
                fail ("the stopped blocks did not come");
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    void stopStoppedBlocks()
    {
        if (! stoppedBlocks.joinable())
            return;

        stoppedBlocksRun.store (false);
        stoppedBlocks.join();
        playHead.setPlaying (true);
    }

    // The longest gap between blocks from the pass's last block (none before the first pass) to
    // `now`, in ms; a block starting at `now` is noted when `isBlock`. Only the thread that plays
    // the stopped blocks notes them.
    double longestStoppedGapUntil (std::chrono::steady_clock::time_point now, bool isBlock = false)
    {
        const auto previous = lastBlockAt.load();
        auto longest = longestStoppedGap.load();

        if (previous != std::chrono::steady_clock::time_point())
            longest = std::max (longest, now - previous);

        if (isBlock)
        {
            longestStoppedGap.store (longest);
            lastBlockAt.store (now);
        }

        return std::chrono::duration<double, std::milli> (longest).count();
    }

    // Keeps the stopped blocks coming until stoppedProcessingMs have passed since `since` and,
    // before the pass the scenario awaits a latency for, until every plug-in of this process
    // reports it: a user presses play once the project has settled, however long a busy machine
    // takes to get there. A latency that never comes ends the wait after a minute (below a peer's
    // two minutes at the step barrier), and the render shows what was reported.
    void stayStopped (std::chrono::steady_clock::time_point since, int nextPass)
    {
        if (scenario.stoppedProcessingMs <= 0)
            return;

        std::this_thread::sleep_until (since + std::chrono::milliseconds (scenario.stoppedProcessingMs));

        if (! scenario.awaitLatency.has_value() || scenario.awaitLatency->beforePass != nextPass || nextPass >= scenario.passes)
            return;

        const auto expected = scenario.awaitLatency->samples;
        const auto plugins = allPlugins();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes (1);

        while (std::chrono::steady_clock::now() < limit)
        {
            callOnMessageThread ([] {}); // the host takes a plug-in's latency report on its message thread
            if (std::all_of (plugins.begin(), plugins.end(), [&] (auto* p) { return p->getLatencySamples() == expected; }))
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    void settle()
    {
        if (scenario.settleMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (scenario.settleMs));
    }

    // True when some plug-in had a state to restore.
    bool restoreStates()
    {
        bool any = false;
        juce::String error;

        callOnMessageThread ([&]
        {
            for (auto& t : tracks)
                for (auto& p : t->chain)
                    if (p->spec->restoreState != juce::File())
                    {
                        juce::MemoryBlock state;

                        if (! p->spec->restoreState.loadFileAsData (state))
                            error = "cannot read " + p->spec->restoreState.getFullPathName();
                        else
                            p->plugin.instance->setStateInformation (state.getData(), (int) state.getSize());

                        any = true;
                    }
        });

        if (error.isNotEmpty())
            fail (error);

        if (any)
            waitForLatencyReports (allPlugins());

        return any;
    }

    void saveStates()
    {
        juce::String error;

        callOnMessageThread ([&]
        {
            for (auto& t : tracks)
                for (auto& p : t->chain)
                    if (p->spec->saveState != juce::File())
                    {
                        juce::MemoryBlock state;
                        p->plugin.instance->getStateInformation (state);

                        if (! p->spec->saveState.replaceWithData (state.getData(), state.getSize()))
                            error = "cannot write " + p->spec->saveState.getFullPathName();
                    }
        });

        if (error.isNotEmpty())
            fail (error);
    }

    bool hasStoppedChanges (int pass) const
    {
        for (auto& t : tracks)
            for (auto& p : t->chain)
                for (auto& change : p->spec->stoppedChanges)
                    if (change.afterPass == pass)
                        return true;

        return false;
    }

    // As a DAW's engine does when its transport stops: one more block of silence, at the position
    // where the pass ended, with the play head stopped. Only then does a plug-in's VST3 wrapper
    // take a parameter edit at once rather than with its next block.
    void stopTransport()
    {
        juce::MidiBuffer midi;
        playHead.setPosition (scenario.startSample + numSamples);
        playHead.setPlaying (false);

        for (auto& t : tracks)
        {
            juce::AudioBuffer<float> silence (t->output.getNumChannels(), scenario.blockSize);
            silence.clear();

            for (auto& p : t->chain)
            {
                midi.clear();
                process (*p, silence, midi);
            }
        }

        playHead.setPlaying (true);
    }

    // The changes due after `pass`, made on the message thread while no blocks arrive.
    void makeStoppedChanges (int pass)
    {
        bool any = false;
        juce::String error;

        callOnMessageThread ([&]
        {
            try
            {
                for (auto& t : tracks)
                    for (auto& p : t->chain)
                        for (auto& change : p->spec->stoppedChanges)
                            if (change.afterPass == pass)
                            {
                                applyParameters (*p->plugin.instance, p->plugin.description.name, change.parameters);
                                any = true;
                            }
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
        });

        if (error.isNotEmpty())
            fail (error);

        if (any)
            waitForLatencyReports (allPlugins());
    }

    template <typename Setter>
    void record (Setter set, bool newPass)
    {
        for (auto& t : tracks)
            for (auto& p : t->chain)
            {
                if (newPass)
                    p->latencies.emplace_back();

                set (p->latencies.back(), p->plugin.instance->getLatencySamples());
            }
    }

    PassTiming renderPass (int pass)
    {
        const juce::int64 numBlocks = (numSamples + scenario.blockSize - 1) / scenario.blockSize;
        const auto started = std::chrono::steady_clock::now();
        PassTiming timing;
        timing.lastBlock = started;
        juce::MidiBuffer midi;

        for (auto& t : tracks)
        {
            t->output.makeCopyOf (t->input, true);
            t->readAhead = scenario.latencyCompensation == LatencyCompensation::readAhead ? t->chainLatency() : 0;

            for (auto& p : t->chain)
                p->nextChange = 0;
        }

        for (juce::int64 k = 0; k < numBlocks; ++k)
        {
            const auto offset = (int) (k * scenario.blockSize);
            const auto n = std::min (scenario.blockSize, numSamples - offset);
            const auto globalBlock = pass * numBlocks + k;

            if (barrier != nullptr)
            {
                const auto ranks = blockOrder (globalBlock, barrier->getRanks(), scenario.shuffleSeed, 1);
                const auto place = (int) (std::find (ranks.begin(), ranks.end(), barrier->getRank()) - ranks.begin());

                // Two minutes without progress: a peer may still be starting on a busy machine.
                if (! barrier->waitForTurn (globalBlock, place, 120000))
                    fail ("another render process failed or stalled, or the barrier file was not fresh (block "
                          + juce::String (k) + ")");
            }

            timing.gapUntil (std::chrono::steady_clock::now());

            for (auto index : blockOrder (globalBlock, (int) tracks.size(), scenario.shuffleSeed, 2))
            {
                auto& t = *tracks[(size_t) index];

                if (t.readAhead != 0)
                    t.readInput (offset, n);

                // Each piece is a process call of its own with its own position, as a host that cuts
                // its buffers at automation points gives them.
                for (int from = offset, length = 0; from < offset + n; from += length)
                {
                    length = scenario.pieces.empty() ? n : pieceAt (scenario.pieces, from, offset + n);
                    juce::AudioBuffer<float> piece (t.output.getArrayOfWritePointers(), t.output.getNumChannels(), from, length);
                    playHead.setPosition (scenario.startSample + from);

                    for (auto& p : t.chain)
                    {
                        makeDueChanges (*p, from + length);
                        midi.clear();
                        process (*p, piece, midi);
                    }
                }
            }

            if (barrier != nullptr)
                barrier->passTurn();

            if (scenario.paced)
                std::this_thread::sleep_until (started + std::chrono::microseconds ((juce::int64) ((k + 1) * scenario.blockSize * 1.0e6 / scenario.sampleRate)));
        }

        return timing;
    }

    static void process (PluginSlot& p, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
    {
        ScopedHeapCounting counting (p.processHeapCalls, p.bundleCode);
        p.plugin.instance->processBlock (block, midi);
    }

    // Makes the plug-in's timed changes that fall before sample `blockEnd`, on the message thread
    // as a user's edits arrive; the plug-in sees them from its next block on.
    void makeDueChanges (PluginSlot& p, int blockEnd)
    {
        auto& changes = p.spec->changes;

        while (p.nextChange < changes.size()
               && std::llround (changes[p.nextChange].seconds * scenario.sampleRate) < blockEnd)
        {
            auto& change = changes[p.nextChange++];
            callOnMessageThread ([&] { applyParameters (*p.plugin.instance, p.plugin.description.name, change.parameters); });
        }
    }

    void captureFinalParameters()
    {
        callOnMessageThread ([this]
        {
            for (auto& t : tracks)
                for (auto& p : t->chain)
                    p->finalParameters = parameterValues (*p->plugin.instance);
        });
    }

    std::vector<RenderedTrack> rendered() const
    {
        std::vector<RenderedTrack> list;

        // A track that read ahead left in line already.
        for (auto& t : tracks)
            list.push_back ({ t->spec->name, &t->input, &t->output,
                              scenario.latencyCompensation == LatencyCompensation::readAhead ? 0 : t->chainLatency() });

        return list;
    }

    juce::var report() const
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("sampleRate", scenario.sampleRate);
        root->setProperty ("blockSize", scenario.blockSize);
        root->setProperty ("samples", numSamples);
        root->setProperty ("passes", scenario.passes);
        juce::Array<juce::var> timings;

        for (auto& t : passTimings)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("longestBlockGapMs", t.longestBlockGapMs);
            o->setProperty ("longestStoppedBlockGapMs", t.longestStoppedBlockGapMs);
            timings.add (juce::var (o));
        }
        juce::Array<juce::var> trackList;

        for (auto& t : tracks)
        {
            auto* to = new juce::DynamicObject();
            to->setProperty ("name", t->spec->name);
            to->setProperty ("output", t->spec->output.getFullPathName());
            to->setProperty ("passTimings", timings); // this process's blocks
            juce::Array<juce::var> plugins;

            for (auto& p : t->chain)
            {
                auto* po = new juce::DynamicObject();
                po->setProperty ("name", p->plugin.description.name);
                po->setProperty ("parameters", p->appliedSettings);
                po->setProperty ("finalParameters", p->finalParameters);

                if (HeapCalls::isAvailable())
                    po->setProperty ("processHeapCalls", heapCallsReport (p->processHeapCalls));
                juce::Array<juce::var> passes;

                for (auto& l : p->latencies)
                {
                    auto* lo = new juce::DynamicObject();
                    lo->setProperty ("latencyPrepared", l.prepared);
                    lo->setProperty ("latencyAfterRender", l.afterRender);
                    lo->setProperty ("latencyAfterSettle", l.afterSettle);
                    passes.add (juce::var (lo));
                }

                po->setProperty ("passes", passes);
                plugins.add (juce::var (po));
            }

            to->setProperty ("plugins", plugins);
            trackList.add (juce::var (to));
        }

        root->setProperty ("tracks", trackList);
        return juce::var (root);
    }

    Scenario scenario;
    std::unique_ptr<StepBarrier> barrier;
    TimelinePlayHead playHead;
    int numSamples = 0;
    std::vector<std::unique_ptr<TrackState>> tracks;
    std::vector<PassTiming> passTimings;
    std::thread stoppedBlocks;
    std::atomic<bool> stoppedBlocksRun { false };
    std::atomic<juce::int64> stoppedRounds { 0 }; // rounds of stopped blocks played so far
    // The start of the latest block and the longest gap since the stopped blocks started; written
    // by the thread that plays them, read after it by the session's.
    std::atomic<std::chrono::steady_clock::time_point> lastBlockAt {};
    std::atomic<std::chrono::steady_clock::duration> longestStoppedGap {};
};
} // namespace

namespace
{
void waitForFile (const juce::File& file, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! file.exists())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            fail ("gave up waiting for " + file.getFullPathName());

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

int runRenderCommand (const juce::StringArray& args)
{
    CommandLine cl (args);
    const auto scenarioPath = cl.positional (0);

    if (scenarioPath.isEmpty())
    {
        std::cerr << "usage: kestrova_host render SCENARIO.json [--only TRACKS] [--barrier FILE --rank R --ranks N]"
                     " [--report FILE] [--after FILE] [--loaded FILE]\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto scenario = loadScenario (cwd.getChildFile (scenarioPath));
    auto only = juce::StringArray::fromTokens (cl.option ("--only"), ",", {});
    only.removeEmptyStrings();

    std::unique_ptr<StepBarrier> barrier;

    if (cl.has ("--barrier"))
    {
        const auto rank = cl.intOption ("--rank", -1), ranks = cl.intOption ("--ranks", 0);

        if (ranks < 1 || rank < 0 || rank >= ranks)
            fail ("--barrier needs --rank R and --ranks N with 0 <= R < N");

        barrier = std::make_unique<StepBarrier> (cwd.getChildFile (cl.option ("--barrier")), rank, ranks);

        if (! barrier->isValid())
            fail ("cannot map the barrier file " + cl.option ("--barrier"));
    }

    RenderSession session (std::move (scenario), only, std::move (barrier));

    // Lets processes create their plug-ins one after another (the order that shared numbering sees).
    if (cl.has ("--after"))
        waitForFile (cwd.getChildFile (cl.option ("--after")), 120000);

    session.loadPlugins();

    if (cl.has ("--loaded"))
    {
        const auto flag = cwd.getChildFile (cl.option ("--loaded"));

        if (! flag.replaceWithText ("loaded"))
            fail ("cannot write " + flag.getFullPathName());
    }

    session.run();
    session.writeResults (cl.has ("--report") ? cwd.getChildFile (cl.option ("--report")) : juce::File());
    return 0;
}
} // namespace kestrova::host
