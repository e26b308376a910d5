/*
 * A minimal Linux VST3 host for tests. A module is opened once per path and kept loaded, and its
 * factory is given the host context. The host then creates the first audio-effect class's
 * component and that component's controller, connects the two directly, and hands the controller
 * the component's state. Every call the plug-in makes back through the component handler is
 * recorded, together with the host call that was running on that thread and whether it came on the
 * host's own thread. The editor goes into an X11 window, and pump and pumpUntil drive the file
 * descriptors and timers the plug-in registers with the frame.
 */
#include "tests/support/RawVst3Host.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <poll.h>
#include <thread>
#include <utility>

// After the SDK's headers: Xlib defines macros (Bool, Status, None) that they would meet.
#include <X11/Xlib.h>

namespace kestrova::test
{
using namespace Steinberg;

namespace
{
// The host call that this thread is inside (nullptr: none).
thread_local const char* hostCallOnThisThread = nullptr;

// The parameters decay to pointers, but sizeof (TUID) is still the size of the array type, so all
// bytes of the id are compared.
bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

// Answers queryInterface from a table of the object's interfaces. The host's objects live as long
// as the host needs them, so references are not counted.
tresult answer (const TUID wanted, void** obj, std::initializer_list<std::pair<const char*, void*>> interfaces)
{
    // The first matching entry wins. The pointer is handed out without adding a reference, which
    // fits the macro below.
    for (const auto& [iid, pointer] : interfaces)
    {
        if (sameIid (wanted, iid))
        {
            *obj = pointer;
            return kResultOk;
        }
    }

    *obj = nullptr;
    return kNoInterface;
}

// addRef and release do nothing and always report 1. The host objects are owned by a static or by
// the host's members, never by their reference count.
#define KESTROVA_HOST_OWNED_REFERENCES                   \
    uint32 PLUGIN_API addRef() override { return 1; }    \
    uint32 PLUGIN_API release() override { return 1; }

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // Copied together with its terminator: 22 characters plus the zero make 23 of the 128
        // char16 slots.
        const char16_t text[] = u"Kestrova raw test host";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    // Messages are never needed: the host connects component and controller directly.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // One base class, so this serves as both FUnknown and IHostApplication.
        return answer (iid, obj, { { FUnknown_iid, this }, { Vst::IHostApplication_iid, this } });
    }

    KESTROVA_HOST_OWNED_REFERENCES
};

// One for the process: a module's factory keeps it as its host context for as long as the module
// stays loaded.
HostApplication& hostApplication()
{
    // One object for the whole process, so every factory and every initialise call sees the same
    // context.
    static HostApplication application;
    return application;
}

// A growable byte buffer with a read/write position. Seeking past the end is allowed, and a later
// write fills the gap with zeros.
class MemoryStream final : public IBStream, public ISizeableStream
{
public:
    explicit MemoryStream (Vst3Bytes initial = {}) : bytes (std::move (initial)) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // At most the bytes left after the position. For example, a 10-byte stream at position 8
        // asked for 5 gives 2, and a position already past the end gives 0.
        const auto n = std::clamp<int64> (std::min<int64> (numBytes, size() - position), 0, numBytes);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (n);
        // Reports success even when nothing was left to read; callers find the end of the stream
        // through numBytesRead.
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Writing past the end grows the buffer. For example, at size 4 and position 6, writing 3
        // bytes gives size 9, with bytes 4 and 5 zero.
        if (position + numBytes > size())
            bytes.resize (static_cast<size_t> (position + numBytes));
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end.
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
        // Only a target before the start is refused; a target past the end is accepted.
        if (base + pos < 0)
            return kResultFalse;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& s) override
    {
        s = size();
        return kResultOk;
    }

    // Resizing leaves the position where it was, even past the new end.
    tresult PLUGIN_API setStreamSize (int64 s) override
    {
        if (s < 0)
            return kInvalidArgument;
        bytes.resize (static_cast<size_t> (s));
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // The static_casts pick the right base subobject, because FUnknown is reached through both
        // interfaces.
        return answer (iid, obj, { { FUnknown_iid, static_cast<IBStream*> (this) }, { IBStream_iid, static_cast<IBStream*> (this) },
                                   { ISizeableStream_iid, static_cast<ISizeableStream*> (this) } });
    }

    KESTROVA_HOST_OWNED_REFERENCES

    Vst3Bytes bytes;

private:
    int64 size() const noexcept { return static_cast<int64> (bytes.size()); }
    int64 position = 0;
};

// A bundle's module, loaded once for the process and never unloaded (as a DAW keeps it).
IPluginFactory* factoryOf (const std::string& path, std::string& problem)
{
    // The map holds only factories that loaded; a failed path is tried again on the next call, and
    // problem is written only on failure.
    static std::mutex lock;
    static std::map<std::string, IPluginFactory*> factories;
    const std::lock_guard<std::mutex> held (lock);

    if (const auto found = factories.find (path); found != factories.end())
        return found->second;

    // The module handle is never closed, so the factory pointers stored in the map stay valid for
    // the rest of the process.
    void* module = ::dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        problem = std::string ("dlopen: ") + ::dlerror();
        return nullptr;
    }

    using ModuleEntry = bool (*) (void*);
    // A module without a ModuleEntry is accepted; one whose ModuleEntry returns false is refused.
    if (const auto entry = reinterpret_cast<ModuleEntry> (::dlsym (module, "ModuleEntry")); entry != nullptr && ! entry (module))
    {
        problem = "ModuleEntry failed";
        return nullptr;
    }

    using GetFactory = IPluginFactory* (PLUGIN_API*) ();
    const auto getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    if (factory == nullptr)
    {
        problem = "no plug-in factory";
        return nullptr;
    }

    IPluginFactory3* third = nullptr;
    // The third factory interface is optional. queryInterface added a reference, so it is released
    // once the context is set.
    if (factory->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&third)) == kResultOk && third != nullptr)
    {
        third->setHostContext (&hostApplication());
        third->release();
    }

    return factories[path] = factory;
}

// Gives nullptr for a null object or a refused interface. A non-null result carries the reference
// that queryInterface added, which the destructor releases.
template <typename Interface>
Interface* query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}
} // namespace

// Marks this thread as inside a call of the host's into the plug-in.
class RawVst3Host::HostCall
{
public:
    // Keeps the name that was set before, so nested host calls restore it; records always see the
    // innermost call's name.
    explicit HostCall (const char* name) : outer (std::exchange (hostCallOnThisThread, name)) {}
    ~HostCall() { hostCallOnThisThread = outer; }

    HostCall (const HostCall&) = delete;
    HostCall& operator= (const HostCall&) = delete;

private:
    const char* outer;
};

// Records every callback with its method, its argument (restartComponent's flags, setDirty's
// state, otherwise 0 or the parameter id), the host call running on that thread (empty if none),
// and whether it came on the host's thread.
class RawVst3Host::Handler final : public Vst::IComponentHandler, public Vst::IComponentHandler2
{
public:
    explicit Handler (std::thread::id hostThreadId) : hostThread (hostThreadId) {}

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record ("beginEdit", id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue) override { return record ("performEdit", id); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record ("endEdit", id); }
    tresult PLUGIN_API restartComponent (int32 flags) override { return record ("restartComponent", flags); }
    tresult PLUGIN_API setDirty (TBool state) override { return record ("setDirty", state); }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return record ("requestOpenEditor", 0); }
    tresult PLUGIN_API startGroupEdit() override { return record ("startGroupEdit", 0); }
    tresult PLUGIN_API finishGroupEdit() override { return record ("finishGroupEdit", 0); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answer (iid, obj, { { FUnknown_iid, static_cast<Vst::IComponentHandler*> (this) },
                                   { Vst::IComponentHandler_iid, static_cast<Vst::IComponentHandler*> (this) },
                                   { Vst::IComponentHandler2_iid, static_cast<Vst::IComponentHandler2*> (this) } });
    }

    KESTROVA_HOST_OWNED_REFERENCES

    std::vector<HandlerCall> calls() const
    {
        const std::lock_guard<std::mutex> held (lock);
        return recorded;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> held (lock);
        recorded.clear();
    }

private:
    // The plug-in's message thread may call while the host's thread is inside a call of its own.
    tresult record (const char* method, int64_t argument)
    {
        const std::lock_guard<std::mutex> held (lock);
        recorded.push_back ({ method, argument, hostCallOnThisThread != nullptr ? hostCallOnThisThread : "",
                              std::this_thread::get_id() == hostThread });
        return kResultOk;
    }

    const std::thread::id hostThread;
    mutable std::mutex lock;
    std::vector<HandlerCall> recorded;
};

// The editor's frame, which also hands the plug-in the host's run loop (file descriptors and timers).
class RawVst3Host::Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    // Accepts any size without resizing the host window.
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultTrue; }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // The same handler may be registered with several descriptors; unregistering removes every
        // entry of that handler.
        handlers.emplace_back (handler, fd);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        std::erase_if (handlers, [handler] (const auto& h) { return h.first == handler; });
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        // Intervals below 1 ms become 1 ms. The first tick comes one interval after registration,
        // because last starts at now.
        timers.push_back ({ handler, std::chrono::milliseconds (std::max<Linux::TimerInterval> (milliseconds, 1)),
                            std::chrono::steady_clock::now() });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        std::erase_if (timers, [handler] (const auto& t) { return t.handler == handler; });
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        return answer (iid, obj, { { FUnknown_iid, static_cast<IPlugFrame*> (this) }, { IPlugFrame_iid, static_cast<IPlugFrame*> (this) },
                                   { Linux::IRunLoop_iid, static_cast<Linux::IRunLoop*> (this) } });
    }

    KESTROVA_HOST_OWNED_REFERENCES

    // Waits up to waitMs for a registered descriptor, then calls the handlers of the ready ones
    // and the timers that are due. A handler may change the registrations as it runs.
    void runOnce (int waitMs)
    {
        // Polls a copy so that a handler which changes the registrations cannot disturb this
        // round. isRegistered then skips entries that an earlier handler in the same round
        // removed.
        const auto registered = handlers;
        std::vector<pollfd> fds;
        for (const auto& h : registered)
            fds.push_back ({ h.second, POLLIN, 0 });

        // With nothing registered, the whole wait is spent sleeping.
        if (fds.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        else if (::poll (fds.data(), fds.size(), waitMs) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (registered[i]))
                    registered[i].first->onFDIsSet (registered[i].second);

        // One time for all the timers in the round.
        const auto now = std::chrono::steady_clock::now();
        const auto due = timers;
        for (const auto& t : due)
        {
            // Runs only timers still registered now, since an earlier onTimer in this round may
            // have removed one.
            if (now - t.last >= t.interval
                && std::any_of (timers.begin(), timers.end(), [&] (const auto& x) { return x.handler == t.handler; }))
            {
                // Every entry of that handler gets the new time, so a handler registered twice
                // fires once per round: its second entry is then 0 ms old.
                for (auto& x : timers)
                    if (x.handler == t.handler)
                        x.last = now;
                t.handler->onTimer();
            }
        }
    }

private:
    using Registration = std::pair<Linux::IEventHandler*, Linux::FileDescriptor>;

    // One registration: whom to call, how often, and when it was last called.
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point last;
    };

    // Matches the handler and its descriptor together.
    bool isRegistered (const Registration& r) const { return std::find (handlers.begin(), handlers.end(), r) != handlers.end(); }

    std::vector<Registration> handlers;
    std::vector<Timer> timers;
};

#undef KESTROVA_HOST_OWNED_REFERENCES

// Returns whatever the call returns, with the name set on this thread for as long as the call
// runs.
template <typename Call>
auto RawVst3Host::insideHostCall (const char* name, Call&& call)
{
    const HostCall scope (name);
    return call();
}

RawVst3Host::RawVst3Host (const std::string& modulePath)
    : handler (std::make_unique<Handler> (hostThread)), frame (std::make_unique<Frame>())
{
    // loaded is false after any failure, and the reason is then in failure.
    loaded = load (modulePath);
}

bool RawVst3Host::load (const std::string& modulePath)
{
    auto* factory = factoryOf (modulePath, failure);
    if (factory == nullptr)
        return false;

    TUID componentClass {};
    bool found = false;
    // Takes the first class in the audio effect category and stops searching there.
    for (int32 i = 0; i < factory->countClasses() && ! found; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (componentClass, info.cid, sizeof (TUID));
            found = true;
        }
    }
    if (! found)
        return fail ("no audio effect class");

    // The result code is not checked; a null component is what counts as failure.
    factory->createInstance (componentClass, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    if (component == nullptr || component->initialize (&hostApplication()) != kResultOk)
        return fail ("the component did not initialise");

    TUID controllerClass {};
    if (component->getControllerClassId (controllerClass) != kResultOk)
        return fail ("no controller class");
    factory->createInstance (controllerClass, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
    if (controller == nullptr || controller->initialize (&hostApplication()) != kResultOk)
        return fail ("the controller did not initialise");

    processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    if (processor == nullptr || componentPoint == nullptr || controllerPoint == nullptr)
        return fail ("missing interfaces");

    // Connected both ways, each connection marked as the host call "connect", so callbacks made
    // during connection are recorded under that name.
    insideHostCall ("connect", [this] { return componentPoint->connect (controllerPoint); });
    insideHostCall ("connect", [this] { return controllerPoint->connect (componentPoint); });
    insideHostCall ("setComponentHandler", [this] { return controller->setComponentHandler (handler.get()); });

    // A DAW hands the controller the component's state once both exist.
    setComponentState (getState());
    // Reached only when every interface was found and connected.
    return true;
}

RawVst3Host::~RawVst3Host()
{
    // The order is: editor closed, processing stopped, the pair disconnected, the queried
    // interfaces released, then the controller and the component terminated and released. Members
    // left null by a failed load are skipped.
    closeEditor();

    // active is true only after a successful activate.
    if (active)
        insideHostCall ("setActive", [this] { return component->setActive (false); });

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    for (FUnknown* object : { static_cast<FUnknown*> (componentPoint), static_cast<FUnknown*> (controllerPoint),
                              static_cast<FUnknown*> (processor) })
        if (object != nullptr)
            object->release();

    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

bool RawVst3Host::fail (std::string what)
{
    // Keeps the reason and returns false so callers can write return fail (...).
    failure = std::move (what);
    return false;
}

bool RawVst3Host::activate (double sampleRate, int maximumBlockSize)
{
    // Always one stereo input bus and one stereo output bus. The results of the arrangement and
    // bus activation calls are not checked. This requires a successful load, as processor and
    // component are dereferenced.
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kStereo, out = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements (&in, 1, &out, 1);
    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maximumBlockSize, sampleRate };
    // If setupProcessing fails, the component is not activated and active stays false.
    if (insideHostCall ("setupProcessing", [&] { return processor->setupProcessing (setup); }) != kResultOk)
        return false;

    active = insideHostCall ("setActive", [this] { return component->setActive (true); }) == kResultOk;
    return active;
}

bool RawVst3Host::openEditor()
{
    // Opening again while a view exists does nothing.
    if (view != nullptr)
        return true;

    auto* d = ::XOpenDisplay (nullptr);
    if (d == nullptr)
        return fail ("no X display");
    display = d;
    // A 640 by 480 window at the origin. XSync makes sure the server has created and mapped it
    // before the plug-in attaches to it.
    window = ::XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 640, 480, 0, 0, 0);
    ::XMapWindow (d, window);
    ::XSync (d, False);

    view = insideHostCall ("createView", [this] { return controller->createView (Vst::ViewType::kEditor); });
    // Only an X11 embed view is accepted; on failure closeEditor also closes the display opened
    // above.
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        closeEditor();
        return fail ("no X11 editor view");
    }

    // The frame is set before attached, so the plug-in can reach the run loop through it while
    // attaching.
    view->setFrame (frame.get());
    const auto attached = insideHostCall ("attached", [this] {
        return view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID);
    });
    if (attached != kResultOk)
    {
        closeEditor();
        return fail ("the editor did not attach");
    }
    return true;
}

void RawVst3Host::closeEditor()
{
    // Removed first, then the frame is taken away, then the view is released. Each step is skipped
    // when there is no view, so calling this twice does no harm.
    if (view != nullptr)
    {
        insideHostCall ("removed", [this] { return view->removed(); });
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    if (auto* d = static_cast<Display*> (display))
    {
        ::XDestroyWindow (d, window);
        ::XCloseDisplay (d);
        display = nullptr;
        window = 0;
    }
}

void RawVst3Host::runPluginQueue (int waitMs)
{
    // With no view there is no frame run loop to serve, so only the wait is spent.
    if (view == nullptr)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        return;
    }

    frame->runOnce (waitMs);

    // The host window's own events are not needed; they are only taken off the connection.
    auto* d = static_cast<Display*> (display);
    // Drains every queued event so the connection's queue does not grow.
    while (::XPending (d) > 0)
    {
        XEvent event;
        ::XNextEvent (d, &event);
    }
}

void RawVst3Host::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // Waits in slices of 1 to 10 ms. For example, with 25 ms left a slice is 10 ms; with 3 ms left
    // it is 3 ms. A zero duration runs nothing.
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        runPluginQueue (static_cast<int> (std::clamp<int64_t> (
            std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count(), 1, 10)));
}

bool RawVst3Host::pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before every slice, so one that already holds returns true without
    // pumping. The answer is false only after the limit has passed.
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        runPluginQueue (10);
    }
    return true;
}

Vst3Bytes RawVst3Host::getState()
{
    MemoryStream stream;
    // The call's result is not checked; the bytes are whatever the component wrote, possibly none.
    insideHostCall ("getState", [&] { return component->getState (&stream); });
    return stream.bytes;
}

bool RawVst3Host::setState (const Vst3Bytes& state)
{
    // A fresh stream positioned at its first byte.
    MemoryStream stream (state);
    return insideHostCall ("setState", [&] { return component->setState (&stream); }) == kResultOk;
}

void RawVst3Host::setComponentState (const Vst3Bytes& state)
{
    MemoryStream stream (state);
    // The result is not checked; callers see the effect through the recorded calls or later state.
    insideHostCall ("setComponentState", [&] { return controller->setComponentState (&stream); });
}

bool RawVst3Host::setParamNormalized (Vst::ParamID id, double value)
{
    return insideHostCall ("setParamNormalized", [&] { return controller->setParamNormalized (id, value); }) == kResultOk;
}

int RawVst3Host::latencySamples()
{
    // The unsigned sample count is narrowed to int.
    return static_cast<int> (insideHostCall ("getLatencySamples", [this] { return processor->getLatencySamples(); }));
}

std::vector<HandlerCall> RawVst3Host::calls() const
{
    return handler->calls();
}

void RawVst3Host::clearCalls()
{
    handler->clear();
}
} // namespace kestrova::test
