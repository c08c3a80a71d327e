/*
 * Runs an lrzsz program as a child process whose standard input and output are one end of a socket
 * pair, so that a test can speak the protocol to it through the other end. Its standard error goes
 * down a separate pipe, which is drained when a test wants the text for a failure message. Small
 * helpers make repeatable content and empty working folders. A relay thread can join two
 * descriptors, copying bytes both ways and damaging some on purpose; it does not own them, so they
 * must outlive it.
 */
#include "LrzszPeer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TLrzszPeer::TLrzszPeer(const std::string& Program, const std::vector<std::string>& Arguments,
                       const std::string& Folder) {
    int Pair[2];
    int ErrPipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0 ||
        ::pipe2(ErrPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("socketpair");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child carries these actions out in order. dup2 leaves close-on-exec off on the copies,
    // so 0, 1 and 2 survive while the originals vanish when the program starts.
    posix_spawn_file_actions_adddup2(&Actions, Pair[1], 0);
    posix_spawn_file_actions_adddup2(&Actions, Pair[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, ErrPipe[1], 2);
    // Only the child changes folder; the test process keeps its own, which threads starting other
    // peers share.
    posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
    std::vector<std::string> Words{Program, "-q"};
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    // Argv points into the strings of Words, so Words must not change until the spawn returns.
    for (auto& Word : Words)
        Argv.push_back(Word.data());
    Argv.push_back(nullptr);
    const int Spawned =
        posix_spawnp(&FPid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
    // The child's ends are closed here even after a failed spawn: while this process held Pair[1],
    // FFd would never report end of file when the program ended.
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pair[1]);
    ::close(ErrPipe[1]);
    FFd = Pair[0];
    FErr = ErrPipe[0];
    ::fcntl(FErr, F_SETFL, O_NONBLOCK);
    if (Spawned != 0)
        throw std::runtime_error("cannot start " + Program);
}

TLrzszPeer::~TLrzszPeer() {
    // Wait(0) also reaps a program that has already ended; only -1, still running, calls for the
    // kill.
    if (FPid > 0 && Wait(0) == -1) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    ::close(FFd);
    ::close(FErr);
}

// Checks every 5 ms, and at least once even for Ms 0. A program ended by a signal gives 128 plus
// the signal's number, so SIGKILL (9) gives 137.
int TLrzszPeer::Wait(int Ms) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (true) {
        int Status = 0;
        const pid_t Done = ::waitpid(FPid, &Status, WNOHANG);
        if (Done == FPid) {
            FPid = -1;
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
        }
        if (FPid < 0)
            return 0;
        if (std::chrono::steady_clock::now() >= End)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string TLrzszPeer::Errors() {
    char Buffer[4096];
    ssize_t N;
    // FErr does not block, so the loop ends at an empty pipe as well as at end of file. FErrText
    // keeps earlier reads, and each call returns the whole text.
    while ((N = ::read(FErr, Buffer, sizeof Buffer)) > 0)
        FErrText.append(Buffer, static_cast<size_t>(N));
    return FErrText;
}

bool HaveLrzsz() {
    return ::access("/usr/bin/sx", X_OK) == 0 && ::access("/usr/bin/rz", X_OK) == 0;
}

// The C++ standard fixes this generator's sequence, so a test can call again with the same
// arguments instead of keeping the expected bytes.
std::vector<unsigned char> RandomBytes(size_t Size, unsigned Seed) {
    std::mt19937 Random(Seed);
    std::vector<unsigned char> Bytes(Size);
    for (auto& Byte : Bytes)
        Byte = static_cast<unsigned char>(Random());
    return Bytes;
}

void WriteBytes(const std::string& Path, const std::vector<unsigned char>& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Bytes.data()),
              static_cast<std::streamsize>(Bytes.size()));
}

// A path that cannot be opened gives an empty vector, just as an empty file does.
std::vector<unsigned char> ReadBytes(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string FreshFolder(const std::string& Name) {
    const char* Base = std::getenv("TMPDIR");
    static const std::string Root =
        std::string(Base ? Base : "/tmp") + "/velmora-transfer-" + std::to_string(::getpid());
    const std::string Path = Root + "/" + Name;
    std::filesystem::remove_all(Path);
    std::filesystem::create_directories(Path);
    return Path;
}

TRelay::TRelay(int A, int B, unsigned FlipEvery, unsigned DropEvery, unsigned Seed) {
    if (::pipe2(FStop, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    FThread = std::thread([=, this] { Run(A, B, FlipEvery, DropEvery, Seed); });
}

// Closing the write end hangs up FStop[0] and wakes the endless poll in Run. The read end waits
// for the join, because Run still polls it.
TRelay::~TRelay() {
    ::close(FStop[1]);
    FThread.join();
    ::close(FStop[0]);
}

void TRelay::Run(int A, int B, unsigned FlipEvery, unsigned DropEvery, unsigned Seed) {
    std::mt19937 Random(Seed);
    char Buffer[4096];
    while (true) {
        pollfd Fds[3] = {{A, POLLIN, 0}, {B, POLLIN, 0}, {FStop[0], POLLIN, 0}};
        if (::poll(Fds, 3, -1) < 0 && errno != EINTR)
            return;
        if (Fds[2].revents != 0)
            return;
        for (int Side = 0; Side < 2; ++Side) {
            if ((Fds[Side].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            const ssize_t N = ::read(Fds[Side].fd, Buffer, sizeof Buffer);
            if (N <= 0) {
                // EIO does not end the relay: Linux gives it on a pseudo-terminal's master while
                // nobody holds the other side open.
                if (N == 0 || (errno != EAGAIN && errno != EINTR && errno != EIO))
                    return;
                continue;
            }
            std::string Out;
            for (ssize_t I = 0; I < N; ++I) {
                char Byte = Buffer[I];
                if (DropEvery != 0 && Random() % DropEvery == 0) {
                    ++FDamaged;
                    continue;
                }
                if (FlipEvery != 0 && Random() % FlipEvery == 0) {
                    // Flipping a single bit always changes the byte: 0x41 with bit 1 flipped
                    // becomes 0x43.
                    Byte = static_cast<char>(Byte ^ (1 << (Random() % 8)));
                    ++FDamaged;
                }
                Out.push_back(Byte);
            }
            const int To = Side == 0 ? B : A;
            for (size_t Done = 0; Done < Out.size();) {
                const ssize_t W = ::write(To, Out.data() + Done, Out.size() - Done);
                if (W < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd Wait{To, POLLOUT, 0};
                    ::poll(&Wait, 1, 50);
                    continue;
                }
                if (W < 0)
                    return;
                Done += static_cast<size_t>(W);
            }
        }
    }
}
