/*
 * Implements a loopback server that holds its first client at a chosen phase until the test
 * releases it. The constructor binds an ephemeral port. In the accept phase it fills the listen
 * queue itself and runs no thread. In every other phase, serve() runs on its own thread: it
 * accepts one client, reads as far as the phase needs, sets holding, then blocks on the wake pipe.
 * release() writes to that pipe, joins the thread and closes every descriptor, so the client sees
 * its connection end. port is set only once every setup step has succeeded, so isRunning is false
 * after any failure.
 */
#include "tests/common_juce/StallingLoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace kestrova::test
{
namespace
{
sockaddr_in loopback (int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);
    return address;
}

void closeSocket (int& fd)
{
    if (fd >= 0)
    {
        ::shutdown (fd, SHUT_RDWR);
        ::close (fd);
        // Setting -1 makes a second release() leave the descriptor alone.
        fd = -1;
    }
}

// Whether a socket of this process or another one is connecting to the port (SYN sent, no answer).
bool isConnectingTo (int port)
{
    juce::StringArray lines;
    juce::File ("/proc/net/tcp").readLines (lines);
    const auto remote = "0100007F:" + juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);

    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings();

        // Field 2 is the remote address and field 3 the state; 02 is SYN_SENT, a connect still
        // waiting for an answer.
        if (fields.size() > 3 && fields[2] == remote && fields[3] == "02")
            return true;
    }

    return false;
}

// The request is complete once its headers and the body they announce have arrived.
bool isCompleteRequest (const std::string& received)
{
    const auto headersEnd = received.find ("\r\n\r\n");

    if (headersEnd == std::string::npos)
        return false;

    const auto headers = juce::String (received.substr (0, headersEnd)).toLowerCase();
    const auto lengthAt = headers.indexOf ("content-length:");
    // 15 is the length of "content-length:". With no such header the body counts as empty. Headers
    // ending at offset 100 with Content-Length: 64 need at least 100 + 4 + 64 = 168 bytes.
    const auto length = lengthAt < 0 ? 0 : headers.substring (lengthAt + 15).getIntValue();
    return received.size() >= headersEnd + 4 + (size_t) length;
}
} // namespace

const char* toString (StallPhase phase)
{
    switch (phase)
    {
        case StallPhase::nameLookup: return "name lookup";
        case StallPhase::accept: return "accept";
        case StallPhase::tlsHandshake: return "TLS handshake";
        case StallPhase::responseHeaders: return "response headers";
        case StallPhase::responseBody: return "response body";
        case StallPhase::socksRequest: return "SOCKS request";
    }

    // Reached only for a value outside the named cases.
    return "?";
}

StallingLoopbackServer::StallingLoopbackServer (StallPhase p) : phase (p)
{
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = loopback (0);
    socklen_t length = sizeof (address);

    // A backlog of 0 queues one connection: the one made here fills it, and the kernel then drops
    // the client's SYN, which it sends again and again.
    if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener, phase == StallPhase::accept ? 0 : 4) != 0
        || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        return;

    const auto bound = (int) ntohs (address.sin_port);

    if (phase == StallPhase::accept)
    {
        // This connect succeeds even though nothing ever calls accept, and the connection then
        // occupies the only queue slot.
        queued = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto server = loopback (bound);

        if (queued < 0 || ::connect (queued, reinterpret_cast<const sockaddr*> (&server), sizeof (server)) != 0)
            return;
    }
    else
    {
        // The pipe must exist before the thread starts, because serve() polls its read end from
        // its first wait on.
        if (::pipe2 (wakePipe, O_CLOEXEC) != 0)
            return;

        server = std::thread ([this] { serve(); });
    }

    port = bound;
}

StallingLoopbackServer::~StallingLoopbackServer()
{
    release();
}

juce::String StallingLoopbackServer::baseUrl() const
{
    return (phase == StallPhase::tlsHandshake ? "https://" : "http://") + hostAndPort();
}

juce::String StallingLoopbackServer::hostAndPort() const
{
    return "127.0.0.1:" + juce::String (port);
}

bool StallingLoopbackServer::isHolding() const
{
    // The accept phase has no thread to report holding, so it is seen from outside: a socket stuck
    // connecting to the port.
    return phase == StallPhase::accept ? isConnectingTo (port) : holding.load();
}

bool StallingLoopbackServer::waitUntilHolding (int timeoutMs) const
{
    // waited counts sleeps, not elapsed time, so the real wait can exceed timeoutMs.
    for (int waited = 0; ! isHolding(); waited += 10)
    {
        if (waited > timeoutMs)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

void StallingLoopbackServer::release()
{
    if (server.joinable())
    {
        // One byte wakes the thread from any of its poll waits. The byte is never read, so the
        // pipe stays readable and every later poll also returns at once.
        [[maybe_unused]] const auto written = ::write (wakePipe[1], "x", 1);
        server.join();
    }

    closeSocket (queued);
    closeSocket (listener);

    // The pipe is closed only after the join, because the thread polls it until then.
    for (auto& fd : wakePipe)
        if (fd >= 0)
            ::close (std::exchange (fd, -1));
}

// False when the wake pipe spoke first.
bool StallingLoopbackServer::waitReadable (int fd) const
{
    pollfd fds[] = { { fd, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

    // A signal restarts the poll. Any other poll error counts as a wake-up and ends serving.
    while (::poll (fds, 2, -1) < 0)
        if (errno != EINTR)
            return false;

    // When both descriptors are readable the wake pipe wins, so a release is never taken for
    // client data.
    return (fds[1].revents & POLLIN) == 0;
}

void StallingLoopbackServer::serve()
{
    if (! waitReadable (listener))
        return;

    // Only one client is ever accepted; any later ones wait in the listen queue.
    int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::string received;
    char buffer[4096];
    bool done = false;

    if (phase == StallPhase::socksRequest && client >= 0)
    {
        holding = true;
        done = true;

        // A SOCKS 5 client greets first and looks the name up itself only once answered; a
        // SOCKS 4 client looks it up before it sends anything.
        if (waitReadable (client) && ::recv (client, buffer, sizeof (buffer), 0) > 0 && buffer[0] == 5)
            done = ::send (client, "\x05\x00", 2, MSG_NOSIGNAL) == 2;
    }

    while (client >= 0 && ! done && waitReadable (client))
    {
        const auto got = ::recv (client, buffer, sizeof (buffer), 0);

        if (got <= 0)
            break;

        received.append (buffer, (size_t) got);
        // For the TLS phase the first chunk of the client hello is enough. The HTTP phases wait
        // for the complete request.
        done = phase == StallPhase::tlsHandshake || isCompleteRequest (received);
    }

    if (done && phase == StallPhase::responseBody)
    {
        // Content-Length announces 64 bytes but only the start of the JSON is sent, so the client
        // keeps waiting for the rest of the body.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 64\r\n\r\n"
                                 "{\"latest_version\": ";
        done = ::send (client, head.data(), head.size(), MSG_NOSIGNAL) == (ssize_t) head.size();
    }

    // If the client left early or a send failed, holding stays false and waitUntilHolding times
    // out.
    holding = done;

    // Held until released; whatever else the client sends is left unread.
    pollfd wake { wakePipe[0], POLLIN, 0 };

    // The empty body only retries the poll after a signal. A wake-up or any other error goes on to
    // close the client.
    while (::poll (&wake, 1, -1) < 0 && errno == EINTR)
    {
    }

    closeSocket (client);
}
} // namespace kestrova::test
