/*
 * Windows test support. ScopedShmPrefix sets the name prefix in both environment copies, and the
 * size helpers round to the system page size. ProbeProcess starts the probe found beside the test
 * executable, with stdin on an anonymous pipe and stdout on a named pipe. It reads stdout with
 * overlapped reads, so receive can wait on an event until its deadline. A read that times out
 * stays pending in Pipes, and either the next receive collects it or the destructor cancels and
 * completes it before freeing its buffer.
 */
#include "tests/platform/ProbeProcess.h"

#include "platform/ModuleFileName.h"
#include "platform/NamedSharedMemory.h"

#include <atomic>
#include <cstdlib>
#include <windows.h>

namespace kestrova::testing
{

// Process id 4321 gives "kt4321_".
ScopedShmPrefix::ScopedShmPrefix() : prefix ("kt" + std::to_string (::GetCurrentProcessId()) + "_")
{
    platform::setSharedMemoryNamePrefix (prefix);
    // Both the C runtime's copy and the process environment that CreateProcessW passes on.
    ::_putenv_s ("KESTROVA_SHM_PREFIX", prefix.c_str());
    ::SetEnvironmentVariableA ("KESTROVA_SHM_PREFIX", prefix.c_str());
}

ScopedShmPrefix::~ScopedShmPrefix() { platform::setSharedMemoryNamePrefix (""); }

namespace
{
// The probe lies next to the test executable.
std::wstring probePath()
{
    std::wstring path = platform::moduleFileName (nullptr);
    // This keeps everything up to and including the last separator; with none, npos + 1 is 0 and
    // the path starts empty.
    path.resize (path.find_last_of (L"\\/") + 1);
    // Each char is widened on its own, which holds for ASCII names.
    for (const char* c = KESTROVA_PROBE_NAME; *c != 0; ++c)
        path.push_back (static_cast<wchar_t> (*c));
    return path;
}

std::size_t pageSize()
{
    SYSTEM_INFO info {};
    ::GetSystemInfo (&info);
    return info.dwPageSize;
}
} // namespace

// With 4096-byte pages, size 8192 gives 8191 / 4096 * 4096 = 4096, and size 4096 gives 0.
std::size_t tooSmallFor (std::size_t size) { return (size - 1) / pageSize() * pageSize(); }

bool viewFits (std::size_t existing, std::size_t requested)
{
    // This rounds existing up to whole pages: with 4096-byte pages, 48 becomes 4096, so a 64-byte
    // view fits.
    return (existing + pageSize() - 1) / pageSize() * pageSize() >= requested;
}

struct ProbeProcess::Pipes
{
    // Null whenever no probe is running; isRunning, kill and the destructor test it.
    HANDLE process = nullptr;
    HANDLE input = nullptr;   // the probe's stdin, written here
    HANDLE output = nullptr;  // the probe's stdout, read here with overlapped reads
    // A manual-reset event that the system signals when the pending overlapped read completes.
    HANDLE readDone = nullptr;
    // read and buffer belong to an outstanding ReadFile until it completes, so they live here on
    // the heap and not in receive.
    OVERLAPPED read {};
    bool readPending = false;
    char buffer[4096];

    void waitForExit()
    {
        ::WaitForSingleObject (process, INFINITE);
        ::CloseHandle (process);
        // Null afterwards, so isRunning turns false and a later kill or destructor skips the
        // probe.
        process = nullptr;
    }
};

ProbeProcess::ProbeProcess() : pipes (std::make_unique<Pipes>())
{
    // Output through a named pipe: only those take overlapped reads, which give receive() its
    // timeout without polling.
    static std::atomic<int> counter { 0 };
    // The counter keeps pipe names distinct within one process, and FILE_FLAG_FIRST_PIPE_INSTANCE
    // makes creation fail if the name is already taken.
    const std::wstring pipeName = L"\\\\.\\pipe\\kestrova_probe_" + std::to_wstring (::GetCurrentProcessId())
                                  + L"_" + std::to_wstring (counter++);

    pipes->output = ::CreateNamedPipeW (pipeName.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    // The rest of the code tests output against nullptr, so on failure receive answers "closed".
    if (pipes->output == INVALID_HANDLE_VALUE)
    {
        pipes->output = nullptr;
        return;
    }

    SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    // The client end of the named pipe becomes the probe's stdout and is opened inheritable.
    HANDLE childOutput = ::CreateFileW (pipeName.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE childInput = nullptr;
    // childInput is the inheritable read end for the probe's stdin. Our write end is made
    // non-inheritable next, so the probe does not hold its own stdin open.
    if (childOutput == INVALID_HANDLE_VALUE || ! ::CreatePipe (&childInput, &pipes->input, &inheritable, 0))
    {
        if (childOutput != INVALID_HANDLE_VALUE)
            ::CloseHandle (childOutput);
        return;
    }
    ::SetHandleInformation (pipes->input, HANDLE_FLAG_INHERIT, 0);
    // Manual reset and initially unsignalled; receive resets it before each read.
    pipes->readDone = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = ::GetStdHandle (STD_ERROR_HANDLE);

    std::wstring path = probePath();
    // The quoted path keeps a path with spaces as one argument.
    std::wstring commandLine = L"\"" + path + L"\"";
    PROCESS_INFORMATION created {};
    // TRUE lets the child inherit the two pipe ends. Our copies are then closed either way, so our
    // read fails once the probe exits.
    if (::CreateProcessW (path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &created))
    {
        ::CloseHandle (created.hThread);
        pipes->process = created.hProcess;
    }
    ::CloseHandle (childInput);
    ::CloseHandle (childOutput);
}

ProbeProcess::~ProbeProcess()
{
    if (pipes->process != nullptr)
    {
        send ("exit");
        pipes->waitForExit();
    }
    // A pending read still targets read and buffer. It is cancelled and waited for so the system
    // cannot write into them after Pipes is freed.
    if (pipes->readPending)
    {
        ::CancelIo (pipes->output);
        DWORD ignored = 0;
        ::GetOverlappedResult (pipes->output, &pipes->read, &ignored, TRUE);
    }
    for (HANDLE handle : { pipes->input, pipes->output, pipes->readDone })
        if (handle != nullptr)
            ::CloseHandle (handle);
}

bool ProbeProcess::isRunning() const { return pipes->process != nullptr; }

void ProbeProcess::send (const std::string& command)
{
    const std::string line = command + "\n";
    DWORD written = 0;
    // input stays null when setup failed, and the command is then dropped.
    if (pipes->input != nullptr)
        ::WriteFile (pipes->input, line.data(), static_cast<DWORD> (line.size()), &written, nullptr);
}

std::string ProbeProcess::receive (std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (std::string answer; takeLine (answer))
            return answer;

        if (pipes->output == nullptr)
            return "closed";

        if (! pipes->readPending)
        {
            // Fresh OVERLAPPED per read, and the event is reset so an old signal cannot end the
            // wait.
            pipes->read = {};
            pipes->read.hEvent = pipes->readDone;
            ::ResetEvent (pipes->readDone);
            DWORD got = 0;
            // The read can finish at once when bytes are waiting; the loop then looks for a line
            // again.
            if (::ReadFile (pipes->output, pipes->buffer, sizeof (pipes->buffer), &got, &pipes->read))
            {
                pending.append (pipes->buffer, got);
                continue;
            }
            // Any other error, such as a broken pipe after the probe ended, means the output is
            // closed.
            if (::GetLastError() != ERROR_IO_PENDING)
                return "closed";
            pipes->readPending = true;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        // On timeout readPending stays true, so the next receive waits on this same read rather
        // than issuing another.
        if (left.count() <= 0 || ::WaitForSingleObject (pipes->readDone, static_cast<DWORD> (left.count())) != WAIT_OBJECT_0)
            return "timeout";

        DWORD got = 0;
        pipes->readPending = false;
        // FALSE does not wait, because the event already fired; no bytes or a failure means the
        // pipe ended.
        if (! ::GetOverlappedResult (pipes->output, &pipes->read, &got, FALSE) || got == 0)
            return "closed";
        pending.append (pipes->buffer, got);
    }
}

void ProbeProcess::kill()
{
    if (pipes->process != nullptr)
    {
        ::TerminateProcess (pipes->process, 1);
        pipes->waitForExit();
    }
}

} // namespace kestrova::testing
