#pragma once

// A VST3 host of its own, without the framework's hosting, for what a bundle does to the
// IComponentHandler that a host gives its controller (the framework's hosting keeps that handler
// to itself). It loads the bundle's module, creates the component and the controller, connects
// them directly as most DAWs do, and records every call the controller makes to the handler
// together with the host call that the calling thread was inside at the time, if any.
//
// All calls come from the thread that made the host. Until an editor is open the plug-in runs
// its own message thread (as in a DAW that has shown no editor of it yet); openEditor embeds the
// editor in an X window on the display and hands the plug-in this host's run loop, which makes
// this thread the plug-in's message thread, as a DAW's GUI thread becomes on Linux. pump() then
// runs the plug-in's queue here. Linux only.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::test
{
using Vst3Bytes = std::vector<char>;

// One call of the controller to the host's IComponentHandler or IComponentHandler2.
struct HandlerCall
{
    std::string method;   // "restartComponent", "setDirty", "beginEdit", "performEdit", ...
    int64_t argument = 0; // restartComponent's flags, the parameter id of an edit, setDirty's flag
    std::string during;   // the host call this thread was inside when it arrived ("" when none)
    bool onHostThread = false; // arrived on the thread that made the host
};

class RawVst3Host
{
public:
    // Loads the module (a bundle's binary, kept loaded for the process), creates and connects the
    // component and its controller, gives the controller the recording handler and hands it the
    // component's state, as a DAW that loads a plug-in does. isLoaded() says whether all went well.
    explicit RawVst3Host (const std::string& modulePath);
    ~RawVst3Host();

    RawVst3Host (const RawVst3Host&) = delete;
    RawVst3Host& operator= (const RawVst3Host&) = delete;

    bool isLoaded() const noexcept { return loaded; }
    // What went wrong while loading or opening the editor.
    const std::string& problem() const noexcept { return failure; }

    // setupProcessing and setActive (true) with a stereo layout; no process call is made.
    bool activate (double sampleRate, int maximumBlockSize);

    // Embeds the editor in a window of this host on the X display (DISPLAY).
    bool openEditor();
    void closeEditor();
    bool isEditorOpen() const noexcept { return view != nullptr; }

    // Lets the plug-in's message thread work for about that long: with the editor open this
    // thread runs the plug-in's queue and timers, else it waits while the plug-in's thread does.
    void pump (std::chrono::milliseconds duration);
    // Pumps until the condition holds or the time limit has passed; says whether it holds.
    bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds (30));

    Vst3Bytes getState();
    // IComponent::setState and IEditController::setComponentState with the bytes (the framework's
    // controller answers the latter with the SDK base's "not implemented" whatever it did).
    bool setState (const Vst3Bytes& state);
    void setComponentState (const Vst3Bytes& state);
    bool setParamNormalized (Steinberg::Vst::ParamID id, double value);
    int latencySamples();

    std::vector<HandlerCall> calls() const;
    void clearCalls();

private:
    class Handler;
    class Frame;
    class HostCall;

    template <typename Call>
    auto insideHostCall (const char* name, Call&& call);
    bool load (const std::string& modulePath);
    bool fail (std::string what);
    void runPluginQueue (int waitMs);

    const std::thread::id hostThread = std::this_thread::get_id();
    std::unique_ptr<Handler> handler;
    std::unique_ptr<Frame> frame;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::IPlugView* view = nullptr;
    void* display = nullptr; // Display*
    unsigned long window = 0;
    bool active = false;
    bool loaded = false;
    std::string failure;
};
} // namespace kestrova::test
