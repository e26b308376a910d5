/*
 * Runs the scripted update service as a python child process and reads back what it recorded, and
 * holds a loopback port that refuses connections. The constructor takes the port from the first
 * line the child prints, and port stays 0 if the start or that line fails, which is what isRunning
 * reports. requests() parses the whole JSON-lines record file again on every call, and
 * waitForRequests polls it, so the record file is how the script's view of requests reaches the
 * test.
 */
#include "tests/common_juce/ScriptedUpdateService.h"

#include "tests/common_juce/TestHome.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova::test
{
ScriptedUpdateService::ScriptedUpdateService() : record (freshFolder ("update-service").getChildFile ("requests.jsonl"))
{
    if (! process.start (juce::StringArray { KESTROVA_TEST_PYTHON, KESTROVA_TEST_SERVICE_SCRIPT,
                                             record.getFullPathName() },
                         juce::ChildProcess::wantStdOut))
        return;

    juce::String firstLine;
    char c = 0;

    // Reads one byte at a time up to the first newline, so nothing after the port line is
    // consumed. A child that exits early ends the loop with a partial or empty line.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        firstLine += c;

    // A line without a number gives 0, so the service then reports that it is not running.
    port = firstLine.getIntValue();
}

ScriptedUpdateService::~ScriptedUpdateService()
{
    if (process.isRunning())
    {
        process.kill();
        // The wait is capped at 5 seconds so teardown cannot hang.
        process.waitForProcessToFinish (5000);
    }
}

juce::String ScriptedUpdateService::baseUrl (const juce::String& scenario) const
{
    auto url = "http://127.0.0.1:" + juce::String (port);
    return scenario.isEmpty() ? url : url + "/" + scenario;
}

std::vector<RecordedRequest> ScriptedUpdateService::requests() const
{
    std::vector<RecordedRequest> result;
    juce::StringArray lines;
    record.readLines (lines);

    for (const auto& line : lines)
    {
        const auto json = juce::JSON::parse (line);

        // Lines that are not JSON objects, such as one the script is still writing, are skipped.
        if (! json.isObject())
            continue;

        RecordedRequest request { json["method"].toString(), json["path"].toString(), {}, {}, {} };

        if (const auto* headers = json["headers"].getArray())
        {
            for (const auto& header : *headers)
            {
                // Each header is a [name, value] pair. The map keeps the last value for each name,
                // while headerNames keeps every occurrence, lowercased, so repeated headers can be
                // checked.
                request.headers.set (header[0].toString(), header[1].toString());
                request.headerNames.add (header[0].toString().toLowerCase());
            }
        }

        juce::MemoryOutputStream body;
        juce::Base64::convertFromBase64 (body, json["body"].toString());
        // The body is stored as base64 so that any bytes survive. It is copied with its exact
        // size, so embedded zero bytes are kept.
        request.body.assign (static_cast<const char*> (body.getData()), body.getDataSize());
        result.push_back (std::move (request));
    }

    return result;
}

bool ScriptedUpdateService::waitForRequests (size_t count, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (requests().size() < count)
    {
        // The deadline is checked only after each parse, so the wait can overrun by one 20 ms
        // sleep plus one parse.
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

RefusedLoopbackPort::RefusedLoopbackPort() : socket (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);

    // Binding to port 0 lets the kernel choose a free port, which getsockname then reads back.
    // Because listen is never called, connections to the port are refused for as long as the
    // socket stays open.
    if (socket >= 0 && ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
        && ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);
}

RefusedLoopbackPort::~RefusedLoopbackPort()
{
    if (socket >= 0)
        ::close (socket);
}
} // namespace kestrova::test
