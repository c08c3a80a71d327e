/*
 * Starts a program with posix_spawn and reads its standard output and error through two pipes.
 * ReadLine collects output in FOutputBuffer and hands it out by lines, while RestOfOutput and
 * AllErrors take what is there without waiting. Running is the one place that records the child's
 * end: it reaps the child and sets FStatus and FReaped, on which WaitForExit, HowItEnded, Signal
 * and the destructor rely.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings themselves, so Texts must outlive the result and stay
// unchanged. posix_spawn finds the end of a list by its null pointer: two texts give three
// entries.
std::vector<char*> PointersTo(std::vector<std::string>& Texts) {
    std::vector<char*> Pointers;
    for (std::string& Text : Texts)
        Pointers.push_back(Text.data());
    Pointers.push_back(nullptr);
    return Pointers;
}

// Reads what is there now; false at the end of the output or on an error.
bool ReadAvailable(int Fd, std::string& Into) {
    char Buffer[4096];
    const ssize_t Count = read(Fd, Buffer, sizeof Buffer);
    // A count of 0 is the end of the output. EAGAIN and EINTR only mean that nothing was read this
    // time, so the caller may try again.
    if (Count <= 0)
        return Count < 0 && (errno == EAGAIN || errno == EINTR);
    Into.append(Buffer, static_cast<size_t>(Count));
    return true;
}

// Reads until the end of the output, or until nothing more is there while the child still
// runs: never waits for a child that does not end.
std::string ReadWhatIsThere(int Fd) {
    const int Flags = fcntl(Fd, F_GETFL);
    // Without O_NONBLOCK the first read, which no poll precedes, would wait for a silent child.
    fcntl(Fd, F_SETFL, Flags | O_NONBLOCK);
    std::string Text;
    while (ReadAvailable(Fd, Text)) {
        pollfd Ready{Fd, POLLIN, 0};
        // An empty pipe that is still open gives 0 and ends the loop. At the end of the output
        // poll reports a hang-up instead, and the next read ends it.
        if (poll(&Ready, 1, 0) <= 0)
            break;
    }
    return Text;
}

} // namespace

TChildProcess::TChildProcess(const std::string& Program, const std::vector<std::string>& Arguments,
                             const std::vector<std::string>& Environment) {
    int OutputPipe[2];
    int ErrorPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the child; the copies made by dup2 below do
    // not inherit the flag and stay open there.
    if (pipe2(OutputPipe, O_CLOEXEC) != 0 || pipe2(ErrorPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, OutputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, ErrorPipe[1], STDERR_FILENO);
    // The child starts with default signal handling and nothing blocked, whatever the test has.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    sigset_t Signals;
    sigemptyset(&Signals);
    // The set is used twice: empty here as the signal mask, then filled with the signals to reset
    // to their defaults.
    posix_spawnattr_setsigmask(&Attributes, &Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigaddset(&Signals, SIGHUP);
    sigaddset(&Signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&Attributes, &Signals);
    posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> Argv{Program};
    Argv.insert(Argv.end(), Arguments.begin(), Arguments.end());
    std::vector<std::string> Envp = Environment;
    std::vector<char*> ArgvPointers = PointersTo(Argv);
    std::vector<char*> EnvpPointers = PointersTo(Envp);
    // posix_spawn returns the error number itself, which is why strerror gets Error and not errno.
    const int Error =
        posix_spawn(&FPid, Program.c_str(), &Actions, &Attributes, ArgvPointers.data(),
                    Environment.empty() ? environ : EnvpPointers.data());
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    // While the parent held a write end, reading would never reach the end of the output.
    close(OutputPipe[1]);
    close(ErrorPipe[1]);
    FOutput = OutputPipe[0];
    FErrors = ErrorPipe[0];
    fcntl(FOutput, F_SETFL, O_NONBLOCK);
    if (Error != 0) {
        // The pid is unspecified after a failed start, and the other methods take a positive FPid
        // as a started child.
        FPid = -1;
        ADD_FAILURE() << "cannot start " << Program << ": " << strerror(Error);
    }
}

TChildProcess::~TChildProcess() {
    // Once reaped, the pid may belong to another process, so it must not be signalled any more.
    if (FPid > 0 && !FReaped) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FOutput >= 0)
        close(FOutput);
    if (FErrors >= 0)
        close(FErrors);
}

std::optional<std::string> TChildProcess::ReadLine(std::chrono::milliseconds Limit) {
    // The deadline is fixed once, so output that trickles in without a line feed does not extend
    // the wait.
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        const size_t End = FOutputBuffer.find('\n');
        if (End != std::string::npos) {
            std::string Line = FOutputBuffer.substr(0, End);
            // With "ab\ncd" buffered, "ab" is returned and "cd" stays for the next call or for
            // RestOfOutput.
            FOutputBuffer.erase(0, End + 1);
            return Line;
        }
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return std::nullopt;
        pollfd Fd{FOutput, POLLIN, 0};
        if (poll(&Fd, 1, static_cast<int>(Left.count())) > 0 &&
            !ReadAvailable(FOutput, FOutputBuffer))
            return std::nullopt;
    }
}

void TChildProcess::Signal(int Number) const {
    if (FPid > 0 && !FReaped)
        kill(FPid, Number);
}

// Polls because waitpid has no time limit. The pipes are not read meanwhile, so a child that fills
// one blocks and uses up Limit.
std::optional<int> TChildProcess::WaitForExit(std::chrono::milliseconds Limit) {
    if (FPid <= 0)
        return std::nullopt;
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (Running()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    if (!FReaped || !WIFEXITED(FStatus))
        return std::nullopt;
    return WEXITSTATUS(FStatus);
}

bool TChildProcess::Running() {
    if (FPid <= 0 || FReaped)
        return false;
    const pid_t Done = waitpid(FPid, &FStatus, WNOHANG);
    if (Done == FPid)
        FReaped = true;
    // waitpid gives 0 while the child runs. On an error, -1, this returns false with FReaped still
    // unset, so WaitForExit yields nullopt.
    return Done == 0;
}

std::string TChildProcess::HowItEnded() const {
    if (!FReaped)
        return "";
    if (WIFEXITED(FStatus))
        return "exit code " + std::to_string(WEXITSTATUS(FStatus));
    // An ended child that did not exit was killed by a signal, since waitpid was not asked to
    // report stops.
    const int Number = WTERMSIG(FStatus);
    return "signal " + std::to_string(Number) + " (" + strsignal(Number) + ")";
}

std::string TChildProcess::RestOfOutput() {
    // The buffered part was read earlier, so it comes first.
    return FOutputBuffer + ReadWhatIsThere(FOutput);
}

std::string TChildProcess::AllErrors() {
    return ReadWhatIsThere(FErrors);
}
