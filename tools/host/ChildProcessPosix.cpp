/*
 * Starts a program with posix_spawn: stdin from /dev/null, stdout into a pipe whose read end this
 * object keeps and makes nonblocking, stderr shared with ours. isRunning reaps the child with
 * WNOHANG and records its exit code, and kill sends SIGKILL and waits for the child. A pid of -1
 * marks that no live child is held.
 */
#include "tools/host/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrova::host
{
namespace
{
class PosixChildProcess final : public ChildProcess
{
public:
    ~PosixChildProcess() override
    {
        if (output >= 0)
            ::close (output);
    }

    bool begin (const std::vector<std::string>& command)
    {
        int fds[2];

        // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copy onto stdout does not
        // carry the flag, so only that copy survives exec.
        if (command.empty() || ::pipe2 (fds, O_CLOEXEC) != 0)
            return fail (command, errno);

        output = fds[0];
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);

        std::vector<char*> argv;
        for (auto& arg : command)
            argv.push_back (const_cast<char*> (arg.c_str()));
        argv.push_back (nullptr);

        const auto spawned = ::posix_spawn (&pid, command.front().c_str(), &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (spawned != 0)
        {
            pid = -1;
            // The read end stays in `output` and the destructor closes it.
            return fail (command, spawned);
        }

        ::fcntl (output, F_SETFL, ::fcntl (output, F_GETFL) | O_NONBLOCK);
        return true;
    }

    bool isRunning() override
    {
        if (pid < 0)
            return false;

        int status = 0;
        const auto waited = ::waitpid (pid, &status, WNOHANG);

        if (waited == 0)
            return true;

        if (waited == pid)
            code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        pid = -1;
        return false;
    }

    bool readAvailable (std::string& out) override
    {
        char buffer[4096];
        const auto n = ::read (output, buffer, sizeof (buffer));

        // Both end of file (0) and an empty nonblocking pipe (-1) report that nothing was read.
        if (n <= 0)
            return false;

        out.append (buffer, static_cast<size_t> (n));
        return true;
    }

    void readRest (std::string& out) override
    {
        // The program has ended: the pipe ends once drained (unless something it started keeps it
        // open, which our programs do not).
        ::fcntl (output, F_SETFL, ::fcntl (output, F_GETFL) & ~O_NONBLOCK);
        char buffer[4096];

        // Reads until end of file or an error; a read interrupted by a signal is retried.
        for (;;)
        {
            const auto n = ::read (output, buffer, sizeof (buffer));

            if (n > 0)
                out.append (buffer, static_cast<size_t> (n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }

    int exitCode() override { return code; }

    void kill() override
    {
        if (pid < 0)
            return;

        ::kill (pid, SIGKILL);
        int status = 0;
        // Blocks until the killed child is reaped, retrying when a signal interrupts the wait.
        while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        pid = -1;
    }

private:
    static bool fail (const std::vector<std::string>& command, int error)
    {
        std::fprintf (stderr, "cannot start %s: %s\n", command.empty() ? "(nothing)" : command.front().c_str(),
                      std::strerror (error));
        return false;
    }

    pid_t pid = -1;
    int output = -1;
    int code = -1;
};
} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start (const std::vector<std::string>& command)
{
    auto child = std::make_unique<PosixChildProcess>();
    return child->begin (command) ? std::move (child) : nullptr;
}
} // namespace kestrova::host
