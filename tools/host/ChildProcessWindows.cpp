/*
 * Starts a program with CreateProcessW, its stdout going into an anonymous pipe and its stderr
 * going to our own stderr handle. The command is joined into one command line, quoting each
 * argument so the C runtime splits it back as it was. Starting is retried up to three times when
 * Windows reports ERROR_INTERNAL_ERROR. readAvailable peeks at the pipe before reading so it never
 * waits, readRest reads until the pipe breaks, and kill terminates the process and waits for it to
 * end.
 */
#include "tools/host/ChildProcess.h"

#include "platform/WideText.h"

#include <cstdio>
#include <windows.h>

namespace kestrova::host
{
namespace
{
// One argument as the C runtime's command-line parser reads it back.
void appendQuoted (std::wstring& line, const std::wstring& arg)
{
    if (! arg.empty() && arg.find_first_of (L" \t\n\v\"") == std::wstring::npos)
    {
        line += arg;
        return;
    }

    line += L'"';

    for (size_t i = 0;; ++i)
    {
        size_t backslashes = 0;

        while (i < arg.size() && arg[i] == L'\\')
        {
            ++backslashes;
            ++i;
        }

        if (i == arg.size())
        {
            line.append (backslashes * 2, L'\\');
            break;
        }

        // Before a quote, the backslashes are doubled and one more escapes the quote itself;
        // elsewhere they are copied as they are.
        line.append (arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        line += arg[i];
    }

    line += L'"';
}

class WindowsChildProcess final : public ChildProcess
{
public:
    ~WindowsChildProcess() override
    {
        for (HANDLE h : { process, output })
            if (h != nullptr)
                ::CloseHandle (h);
    }

    bool begin (const std::vector<std::string>& command)
    {
        std::wstring line;

        for (auto& arg : command)
        {
            if (! line.empty())
                line += L' ';
            appendQuoted (line, platform::wideFromUtf8 (arg));
        }

        SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
        HANDLE childOutput = nullptr;

        // An empty command leaves `line` empty, so fail prints an empty program name.
        if (command.empty() || ! ::CreatePipe (&output, &childOutput, &inheritable, 0))
        {
            output = nullptr;
            return fail (line, ::GetLastError());
        }

        ::SetHandleInformation (output, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup {};
        startup.cb = sizeof (startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // The child gets no stdin handle.
        startup.hStdInput = nullptr;
        startup.hStdOutput = childOutput;
        startup.hStdError = ::GetStdHandle (STD_ERROR_HANDLE);

        // ERROR_INTERNAL_ERROR: the new process ended before it had finished starting, so none of
        // its code ran. Wine's loader does that now and then on a busy machine; a new attempt starts.
        PROCESS_INFORMATION created {};
        BOOL ok = FALSE;
        DWORD error = 0;

        for (int attempt = 1;; ++attempt)
        {
            // Handle inheritance (TRUE) passes the pipe's write end and our stderr to the child;
            // CreateProcessW may modify the command line it is given, so it gets a writable
            // buffer.
            ok = ::CreateProcessW (nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &startup, &created);
            error = ::GetLastError();

            // Stops on success, on any other error, or after the third attempt, and waits 50 ms
            // between attempts.
            if (ok || error != ERROR_INTERNAL_ERROR || attempt == 3)
                break;

            std::fprintf (stderr, "%ls ended while starting; starting it again\n", line.c_str());
            ::Sleep (50);
        }

        ::CloseHandle (childOutput);

        if (! ok)
            return fail (line, error);

        ::CloseHandle (created.hThread);
        process = created.hProcess;
        return true;
    }

    // A zero-timeout wait: WAIT_TIMEOUT means the process has not ended yet. The handle stays
    // open, so exitCode can still read the code later.
    bool isRunning() override { return ::WaitForSingleObject (process, 0) == WAIT_TIMEOUT; }

    bool readAvailable (std::string& out) override
    {
        DWORD available = 0;

        // A failed peek, for example on a broken pipe, or an empty pipe reports nothing read.
        if (! ::PeekNamedPipe (output, nullptr, 0, nullptr, &available, nullptr) || available == 0)
            return false;

        char buffer[4096];
        DWORD got = 0;

        // Reads at most what the peek reported and at most 4096 bytes, so ReadFile returns without
        // waiting.
        if (! ::ReadFile (output, buffer, available < sizeof (buffer) ? available : (DWORD) sizeof (buffer), &got, nullptr))
            return false;

        out.append (buffer, got);
        return got > 0;
    }

    void readRest (std::string& out) override
    {
        char buffer[4096];
        DWORD got = 0;

        // The program has ended and held the only write end: the pipe reports its end once drained.
        while (::ReadFile (output, buffer, sizeof (buffer), &got, nullptr) && got > 0)
            out.append (buffer, got);
    }

    int exitCode() override
    {
        DWORD code = 0;
        // Returns -1 when the exit code cannot be read.
        return ::GetExitCodeProcess (process, &code) ? (int) code : -1;
    }

    // The process is given exit code 1, and the wait returns only once it has ended.
    void kill() override
    {
        ::TerminateProcess (process, 1);
        ::WaitForSingleObject (process, INFINITE);
    }

private:
    static bool fail (const std::wstring& line, DWORD error)
    {
        std::fprintf (stderr, "cannot start %ls (Windows error %lu)\n", line.c_str(), (unsigned long) error);
        return false;
    }

    HANDLE process = nullptr;
    HANDLE output = nullptr;
};
} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start (const std::vector<std::string>& command)
{
    auto child = std::make_unique<WindowsChildProcess>();
    return child->begin (command) ? std::move (child) : nullptr;
}
} // namespace kestrova::host
