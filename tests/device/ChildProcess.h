#pragma once
// A program started by a test, with its standard output and error on pipes. The destructor
// kills a child that still runs and reaps it, so a failing check never leaves one behind.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using namespace std::chrono_literals;

class TChildProcess {
public:
    // Environment: the child's whole environment; empty for the test's own.
    TChildProcess(const std::string& Program, const std::vector<std::string>& Arguments,
                  const std::vector<std::string>& Environment = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // The next line of standard output without its line feed; nullopt when none came within
    // Limit or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds Limit = 10s);
    void Signal(int Number) const;
    // Waits for the child to end and returns its exit code; nullopt when it did not end
    // within Limit or ended by a signal.
    std::optional<int> WaitForExit(std::chrono::milliseconds Limit = 10s);
    // Whether the child still runs; one that has ended is reaped, and HowItEnded tells how.
    bool Running();
    // "exit code N" or "signal N (name)" once the child has been reaped; empty before.
    std::string HowItEnded() const;
    // What the child wrote and nobody has read yet: everything once it has ended (after
    // WaitForExit), what is there so far while it runs.
    std::string RestOfOutput();
    std::string AllErrors();

private:
    pid_t FPid = -1;
    bool FReaped = false;
    int FStatus = 0; // waitpid's status, once reaped
    int FOutput = -1;
    int FErrors = -1;
    std::string FOutputBuffer;
};
