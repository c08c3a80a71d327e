#pragma once
// A peer program run by a test (socat, mbpoll, flock, dbus-daemon, the program itself), started
// with fork and exec as the other peers are: ThreadSanitizer follows a plain fork, while
// QProcess's way of starting a child confuses it about the memory of threads started later.
// Standard output and standard error are kept; the child ends with the object.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class TChildProgram {
public:
    // Argv[0] is looked up on PATH; Environment adds or replaces NAME=VALUE entries.
    explicit TChildProgram(const std::vector<std::string>& Argv,
                           const std::vector<std::string>& Environment = {});
    ~TChildProgram(); // SIGTERM, then SIGKILL after a second, and waits
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;

    // Runs the event loop (the code under test answers the child meanwhile) until the child
    // has ended or Limit has passed: its exit code, 127 when it could not be started, or -1
    // when it did not end (or ended by a signal).
    int Wait(std::chrono::milliseconds Limit);
    // The first line of standard output, without its line break, once it has come within
    // Limit; empty otherwise.
    std::string ReadLine(std::chrono::milliseconds Limit);
    const std::string& Output();
    const std::string& Errors();

private:
    void Drain();

    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
    std::string FOutput;
    std::string FErrors;
    int FStatus = -1;
};

// A whole program run to its end (Limit), with the event loop going; its exit code as Wait's.
int RunProgram(const std::vector<std::string>& Argv, std::chrono::milliseconds Limit,
               const std::vector<std::string>& Environment = {}, std::string* Output = nullptr,
               std::string* Errors = nullptr);
