/*
 * Starts a program with fork and exec, its standard output and error on two pipes, and gathers
 * what it prints while the test's event loop runs. The constructor leaves the read ends
 * non-blocking; Drain moves what has come into FOutput and FErrors, and Wait, ReadLine, Output and
 * Errors go through it. FStatus stays -1 until Wait reaps the child, which tells the destructor
 * whether a process is left to end.
 */
#include "ChildProgram.h"

#include "PtyDevice.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& Extra) {
    std::vector<std::string> All;
    for (char** Entry = environ; *Entry != nullptr; ++Entry) {
        const std::string Text(*Entry);
        // Entries match by the name before '=': with PATH=/bin inherited and PATH=/x in Extra,
        // only PATH=/x is passed on.
        const std::string Name = Text.substr(0, Text.find('='));
        bool Replaced = false;
        for (const std::string& Each : Extra)
            Replaced = Replaced || Each.substr(0, Each.find('=')) == Name;
        if (!Replaced)
            All.push_back(Text);
    }
    All.insert(All.end(), Extra.begin(), Extra.end());
    return All;
}

// The pointers lead into Texts, which must outlive them unchanged; exec finds the end by the null.
std::vector<char*> Pointers(std::vector<std::string>& Texts) {
    std::vector<char*> Result;
    for (std::string& Text : Texts)
        Result.push_back(Text.data());
    Result.push_back(nullptr);
    return Result;
}

void ReadAvailable(int Fd, std::string& Into) {
    char Buffer[4096];
    for (;;) {
        const ssize_t Count = read(Fd, Buffer, sizeof Buffer);
        // Zero is the end of the pipe; on a non-blocking pipe a negative count also means that
        // nothing more is there yet.
        if (Count <= 0)
            return;
        Into.append(Buffer, static_cast<size_t>(Count));
    }
}

} // namespace

TChildProgram::TChildProgram(const std::vector<std::string>& Argv,
                             const std::vector<std::string>& Environment) {
    int Out[2], Err[2];
    if (Argv.empty() || pipe2(Out, O_CLOEXEC) != 0)
        return;
    if (pipe2(Err, O_CLOEXEC) != 0) {
        close(Out[0]);
        close(Out[1]);
        return;
    }
    // Everything the child needs is made before the fork: after it, only exec and _exit.
    std::vector<std::string> Arguments = Argv;
    std::vector<std::string> Variables = MergedEnvironment(Environment);
    std::vector<char*> ArgumentPointers = Pointers(Arguments);
    std::vector<char*> VariablePointers = Pointers(Variables);
    FPid = fork();
    if (FPid == 0) {
        // A test that aborts (a sanitizer's report) takes its peers with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copies on 1 and 2 do not inherit O_CLOEXEC, so they stay open through exec while the
        // pipe ends close.
        dup2(Out[1], 1);
        dup2(Err[1], 2);
        execvpe(ArgumentPointers[0], ArgumentPointers.data(), VariablePointers.data());
        _exit(127);
    }
    // While the parent held a write end, reading would never reach the end of the pipe.
    close(Out[1]);
    close(Err[1]);
    FOut = Out[0];
    FErr = Err[0];
    fcntl(FOut, F_SETFL, O_NONBLOCK);
    fcntl(FErr, F_SETFL, O_NONBLOCK);
}

TChildProgram::~TChildProgram() {
    if (FPid > 0 && FStatus == -1) {
        ::kill(FPid, SIGTERM);
        for (int Try = 0; Try < 100 && waitpid(FPid, nullptr, WNOHANG) == 0; ++Try)
            usleep(10'000);
        // Once the loop (100 times 10 ms) has reaped the child, signal 0 finds no process and
        // SIGKILL is skipped.
        if (::kill(FPid, 0) == 0) {
            ::kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    if (FOut >= 0)
        close(FOut);
    if (FErr >= 0)
        close(FErr);
}

void TChildProgram::Drain() {
    if (FOut >= 0)
        ReadAvailable(FOut, FOutput);
    if (FErr >= 0)
        ReadAvailable(FErr, FErrors);
}

int TChildProgram::Wait(std::chrono::milliseconds Limit) {
    if (FPid <= 0)
        return 127;
    PumpUntil(
        [&] {
            Drain();
            int Status = 0;
            // A child can be reaped only once, so its status is kept and a second Wait returns the
            // same result.
            if (FStatus == -1 && waitpid(FPid, &Status, WNOHANG) == FPid)
                FStatus = Status;
            return FStatus != -1;
        },
        Limit);
    // Fetches what the child wrote between the last Drain in the loop and its end.
    Drain();
    if (FStatus == -1 || !WIFEXITED(FStatus))
        return -1;
    return WEXITSTATUS(FStatus);
}

std::string TChildProgram::ReadLine(std::chrono::milliseconds Limit) {
    PumpUntil(
        [&] {
            Drain();
            return FOutput.find('\n') != std::string::npos;
        },
        Limit);
    // The line is not taken out of FOutput: another call returns the same one.
    const size_t End = FOutput.find('\n');
    return End == std::string::npos ? std::string() : FOutput.substr(0, End);
}

const std::string& TChildProgram::Output() {
    Drain();
    return FOutput;
}

const std::string& TChildProgram::Errors() {
    Drain();
    return FErrors;
}

int RunProgram(const std::vector<std::string>& Argv, std::chrono::milliseconds Limit,
               const std::vector<std::string>& Environment, std::string* Output,
               std::string* Errors) {
    TChildProgram Child(Argv, Environment);
    const int Exit = Child.Wait(Limit);
    if (Output != nullptr)
        *Output = Child.Output();
    if (Errors != nullptr)
        *Errors = Child.Errors();
    return Exit;
}
