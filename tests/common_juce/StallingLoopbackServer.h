#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace kestrova::test
{
// Where a StallingLoopbackServer holds its client.
enum class StallPhase
{
    nameLookup,      // the service's name is never found: held by the probe host, not a server
    accept,          // the connection is never accepted: the listen queue is full
    tlsHandshake,    // accepted, the client's hello read, never answered
    responseHeaders, // the whole request read, nothing answered
    responseBody,    // the reply's headers and the start of its body sent, the rest never
    socksRequest     // a SOCKS proxy: accepted, a SOCKS 5 greeting answered (no authentication),
                     // the connect request never answered
};

const char* toString (StallPhase phase);

// A server on 127.0.0.1 (ephemeral port) that holds the first client in one phase of its exchange
// for as long as the test wants, however long the client would wait (Linux).
class StallingLoopbackServer
{
public:
    explicit StallingLoopbackServer (StallPhase phase);
    ~StallingLoopbackServer();
    StallingLoopbackServer (const StallingLoopbackServer&) = delete;
    StallingLoopbackServer& operator= (const StallingLoopbackServer&) = delete;

    bool isRunning() const { return port > 0; }

    // https for the handshake phase, http otherwise.
    juce::String baseUrl() const;

    juce::String hostAndPort() const;

    // Waits until a client is held in the phase; false after timeoutMs.
    bool waitUntilHolding (int timeoutMs) const;

    // Lets the client go: its connection is closed (or refused, in the accept phase), so it ends
    // at once rather than at its own time-outs. Safe to call more than once.
    void release();

private:
    bool isHolding() const;
    void serve();
    bool waitReadable (int fd) const;

    const StallPhase phase;
    int listener = -1;
    int queued = -1;          // accept phase: the connection that fills the listen queue
    int wakePipe[2] = { -1, -1 };
    int port = 0;
    std::atomic<bool> holding { false };
    std::thread server;
};
} // namespace kestrova::test
