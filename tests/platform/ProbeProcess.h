#pragma once

// Test support shared by the platform and bus tests: a per-process name prefix for shared
// memory, a check for objects left behind, and a driven probe process (tools/probes).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::testing
{

/** Gives this test process its own shared-memory names, here and in the probes it starts. */
class ScopedShmPrefix
{
public:
    ScopedShmPrefix();
    ~ScopedShmPrefix();

#if ! defined(_WIN32)
    /** Objects of this prefix still present in /dev/shm. (Windows discards a mapping with its last
        handle and offers no listing to check it by.) */
    std::vector<std::string> leftoverObjects() const;
#endif

    const std::string prefix;
};

/** The largest size of an existing object that a view of `size` bytes does not fit: one byte
    less on POSIX; on Windows, whose named mappings come in whole pages (a view fits up to the end
    of the object's last page), the whole pages below. 0 when there is none. */
std::size_t tooSmallFor (std::size_t size);

/** Whether a view of `requested` bytes fits an existing object of `existing` bytes. */
bool viewFits (std::size_t existing, std::size_t requested);

/** A running tools/probes process, driven one command line at a time. */
class ProbeProcess
{
public:
    ProbeProcess();
    ~ProbeProcess();

    ProbeProcess (const ProbeProcess&) = delete;
    ProbeProcess& operator= (const ProbeProcess&) = delete;

    bool isRunning() const;

    void send (const std::string& command);

    /** The next answer line, or "timeout" after the given time ("closed" when the probe ended). */
    std::string receive (std::chrono::milliseconds timeout = std::chrono::seconds (20));

    std::string ask (const std::string& command)
    {
        send (command);
        return receive();
    }

    /** Ends the probe at once, as a crash would, and waits for it. */
    void kill();

private:
    /** Moves the first complete line (without its line end) out of what was read so far. */
    bool takeLine (std::string& line)
    {
        const auto newline = pending.find ('\n');
        if (newline == std::string::npos)
            return false;
        line = pending.substr (0, newline > 0 && pending[newline - 1] == '\r' ? newline - 1 : newline);
        pending.erase (0, newline + 1);
        return true;
    }

    struct Pipes;
    std::unique_ptr<Pipes> pipes;
    std::string pending;
};

} // namespace kestrova::testing
