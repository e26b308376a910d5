#pragma once

// Test support shared by the platform and bus tests: a per-process name prefix for shared
// memory, a check for objects left behind, and a driven probe process (tools/probes).

#include "platform/NamedSharedMemory.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrova::testing
{

/** Gives this test process its own shared-memory names, here and in the probes it starts. */
class ScopedShmPrefix
{
public:
    ScopedShmPrefix() : prefix ("kt" + std::to_string (::getpid()) + "_")
    {
        platform::setSharedMemoryNamePrefix (prefix);
        ::setenv ("KESTROVA_SHM_PREFIX", prefix.c_str(), 1);
    }

    ~ScopedShmPrefix() { platform::setSharedMemoryNamePrefix (""); }

    /** Objects of this prefix still present in /dev/shm. */
    std::vector<std::string> leftoverObjects() const
    {
        const std::string start = "kestrova." + std::to_string (::geteuid()) + "." + prefix;
        std::vector<std::string> found;
        if (DIR* dir = ::opendir ("/dev/shm"))
        {
            while (auto* entry = ::readdir (dir))
                if (std::strncmp (entry->d_name, start.c_str(), start.size()) == 0)
                    found.emplace_back (entry->d_name);
            ::closedir (dir);
        }
        return found;
    }

    const std::string prefix;
};

/** A running tools/probes process, driven one command line at a time. */
class ProbeProcess
{
public:
    ProbeProcess()
    {
        ::signal (SIGPIPE, SIG_IGN); // a probe that already ended must not end the test
        int toChild[2], fromChild[2];
        if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2 (&actions, fromChild[1], 1);

        char path[] = KESTROVA_PROBE_PATH;
        char* argv[] = { path, nullptr };
        if (::posix_spawn (&pid, path, &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);

        ::close (toChild[0]);
        ::close (fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
    }

    ~ProbeProcess()
    {
        if (pid > 0)
        {
            send ("exit");
            waitForExit();
        }
        ::close (input);
        ::close (output);
    }

    ProbeProcess (const ProbeProcess&) = delete;
    ProbeProcess& operator= (const ProbeProcess&) = delete;

    bool isRunning() const { return pid > 0; }

    void send (const std::string& command)
    {
        const std::string line = command + "\n";
        [[maybe_unused]] auto written = ::write (input, line.data(), line.size());
    }

    /** The next answer line, or "timeout" after the given time. */
    std::string receive (std::chrono::milliseconds timeout = std::chrono::seconds (20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;)
        {
            if (auto newline = pending.find ('\n'); newline != std::string::npos)
            {
                std::string answer = pending.substr (0, newline);
                pending.erase (0, newline + 1);
                return answer;
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
            pollfd waitFor { output, POLLIN, 0 };
            if (left.count() <= 0 || ::poll (&waitFor, 1, static_cast<int> (left.count())) <= 0)
                return "timeout";

            char buffer[4096];
            const auto got = ::read (output, buffer, sizeof (buffer));
            if (got <= 0)
                return "closed";
            pending.append (buffer, static_cast<std::size_t> (got));
        }
    }

    std::string ask (const std::string& command)
    {
        send (command);
        return receive();
    }

    void kill()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            waitForExit();
        }
    }

private:
    void waitForExit()
    {
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }

    pid_t pid = -1;
    int input = -1;
    int output = -1;
    std::string pending;
};

} // namespace kestrova::testing
