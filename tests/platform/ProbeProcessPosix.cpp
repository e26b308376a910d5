/*
 * POSIX test support. ScopedShmPrefix gives shared-memory names a per-process prefix, both here
 * and, through the environment, in probes spawned while it lives. ProbeProcess spawns the probe
 * with pipes on its stdin and stdout. send writes one command line, and receive buffers polled
 * reads until takeLine finds a whole line. The destructor sends "exit", reaps the child and closes
 * both pipe ends.
 */
#include "tests/platform/ProbeProcess.h"

#include "platform/NamedSharedMemory.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrova::testing
{

// Process id 4321 gives "kt4321_".
ScopedShmPrefix::ScopedShmPrefix() : prefix ("kt" + std::to_string (::getpid()) + "_")
{
    platform::setSharedMemoryNamePrefix (prefix);
    ::setenv ("KESTROVA_SHM_PREFIX", prefix.c_str(), 1);
}

// Only the in-process prefix is cleared; the environment variable stays set.
ScopedShmPrefix::~ScopedShmPrefix() { platform::setSharedMemoryNamePrefix (""); }

std::vector<std::string> ScopedShmPrefix::leftoverObjects() const
{
    // With uid 1000 and prefix "kt4321_", entries starting "kestrova.1000.kt4321_" are reported;
    // without /dev/shm the list is empty.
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

std::size_t tooSmallFor (std::size_t size) { return size - 1; }

bool viewFits (std::size_t existing, std::size_t requested) { return existing >= requested; }

struct ProbeProcess::Pipes
{
    // -1 means no child; isRunning, kill and the destructor all test pid > 0.
    pid_t pid = -1;
    int input = -1;
    int output = -1;

    // Reaping avoids a zombie, and resetting pid keeps a later kill or destructor from waiting
    // again.
    void waitForExit()
    {
        int status = 0;
        ::waitpid (pid, &status, 0);
        pid = -1;
    }
};

ProbeProcess::ProbeProcess() : pipes (std::make_unique<Pipes>())
{
    ::signal (SIGPIPE, SIG_IGN); // a probe that already ended must not end the test
    int toChild[2], fromChild[2];
    // O_CLOEXEC keeps every pipe end out of the child except the copies dup2 places on fds 0 and
    // 1.
    if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, fromChild[1], 1);

    char path[] = KESTROVA_PROBE_PATH;
    char* argv[] = { path, nullptr };
    // Passing environ hands the child the KESTROVA_SHM_PREFIX set by ScopedShmPrefix.
    if (::posix_spawn (&pipes->pid, path, &actions, nullptr, argv, environ) != 0)
        pipes->pid = -1;
    posix_spawn_file_actions_destroy (&actions);

    ::close (toChild[0]);
    ::close (fromChild[1]);
    // The child's ends were closed here first, so a read sees end of file once the probe exits.
    pipes->input = toChild[1];
    pipes->output = fromChild[0];
}

ProbeProcess::~ProbeProcess()
{
    if (pipes->pid > 0)
    {
        send ("exit");
        pipes->waitForExit();
    }
    ::close (pipes->input);
    ::close (pipes->output);
}

bool ProbeProcess::isRunning() const { return pipes->pid > 0; }

void ProbeProcess::send (const std::string& command)
{
    const std::string line = command + "\n";
    // The result is ignored: with SIGPIPE ignored, writing to an ended probe just fails.
    [[maybe_unused]] auto written = ::write (pipes->input, line.data(), line.size());
}

std::string ProbeProcess::receive (std::chrono::milliseconds timeout)
{
    // The deadline is fixed once, so reads that bring only part of a line use up the same timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // A line left over from an earlier read is answered without waiting.
        if (std::string answer; takeLine (answer))
            return answer;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        pollfd waitFor { pipes->output, POLLIN, 0 };
        if (left.count() <= 0 || ::poll (&waitFor, 1, static_cast<int> (left.count())) <= 0)
            return "timeout";

        char buffer[4096];
        const auto got = ::read (pipes->output, buffer, sizeof (buffer));
        // 0 means the probe's stdout closed.
        if (got <= 0)
            return "closed";
        pending.append (buffer, static_cast<std::size_t> (got));
    }
}

// SIGKILL cannot be caught, so the probe ends at once; pid becomes -1, and the destructor then
// only closes the pipes.
void ProbeProcess::kill()
{
    if (pipes->pid > 0)
    {
        ::kill (pipes->pid, SIGKILL);
        pipes->waitForExit();
    }
}

} // namespace kestrova::testing
