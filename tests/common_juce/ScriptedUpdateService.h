#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace kestrova::test
{
struct RecordedRequest
{
    juce::String method;
    juce::String path;
    juce::StringPairArray headers; // keys compared without case
    juce::StringArray headerNames; // as sent, repeats included
    std::string body;
};

// The python stand-in for the update service (scripted_update_service.py) on 127.0.0.1 with an
// ephemeral port, killed when this object goes.
class ScriptedUpdateService
{
public:
    ScriptedUpdateService();
    ~ScriptedUpdateService();

    bool isRunning() const { return port > 0; }

    // The service address for a scenario of the script; "" gives the plain "/ping" ("newer").
    juce::String baseUrl (const juce::String& scenario = {}) const;

    std::vector<RecordedRequest> requests() const;

    // Waits until at least count requests arrived; false after timeoutMs.
    bool waitForRequests (size_t count, int timeoutMs) const;

private:
    juce::File record; // in a fresh folder of the test home
    juce::ChildProcess process;
    int port = 0;
};

// A loopback port that refuses connections for as long as this object lives: bound, so that no
// other process can take it meanwhile, but not listening.
class RefusedLoopbackPort
{
public:
    RefusedLoopbackPort();
    ~RefusedLoopbackPort();
    RefusedLoopbackPort (const RefusedLoopbackPort&) = delete;
    RefusedLoopbackPort& operator= (const RefusedLoopbackPort&) = delete;

    int number() const { return port; }

private:
    int socket = -1;
    int port = 0;
};
} // namespace kestrova::test
