#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kestrova::host
{
// A program started with its stdout read here and its stderr left on ours, so that whatever it
// says of a failure reaches the log of whoever started us. (JUCE's ChildProcess discards a
// child's stderr unless it merges it into stdout.) Used from one thread.
class ChildProcess
{
public:
    // Null when the program could not be started; the reason is on stderr. `command` holds the
    // program's path and its arguments, UTF-8.
    static std::unique_ptr<ChildProcess> start (const std::vector<std::string>& command);
    virtual ~ChildProcess() = default;

    // False once the program has ended (it is reaped then).
    virtual bool isRunning() = 0;
    // Appends what stdout has ready without waiting; false when nothing was.
    virtual bool readAvailable (std::string& output) = 0;
    // Once the program has ended: appends the rest of its stdout.
    virtual void readRest (std::string& output) = 0;
    // The ended program's exit code.
    virtual int exitCode() = 0;
    // Ends the program at once and reaps it.
    virtual void kill() = 0;
};

// Runs a started program to its end, reading its stdout meanwhile (so that it never blocks on a
// full pipe), for at most `timeoutMs`; a program still running then is killed.
struct ChildRun
{
    bool finished = false;
    int exitCode = -1;
    std::string output;
};
ChildRun finishChild (ChildProcess& process, int timeoutMs);
} // namespace kestrova::host
