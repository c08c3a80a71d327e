#pragma once
// One of lrzsz's programs as the other side of a transfer, on a socket pair: the program's
// standard input and output are one end, the test holds the other. A socket pair rather than a
// terminal, because lrzsz drains and flushes its terminal at exit and would throw away its last
// bytes (rb's final ACK, sz's "OO") before anyone read them.

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class TLrzszPeer {
public:
    // Program: "sx", "sb", "sz", "rx", "rb" or "rz" (Debian's lrzsz), run in Folder.
    TLrzszPeer(const std::string& Program, const std::vector<std::string>& Arguments,
               const std::string& Folder);
    ~TLrzszPeer(); // kills a program still running, and waits for it
    TLrzszPeer(const TLrzszPeer&) = delete;
    TLrzszPeer& operator=(const TLrzszPeer&) = delete;

    int Fd() const { return FFd; } // the test's end of the socket pair
    // Waits up to Ms for the program to end; its exit status, or -1 when it did not end.
    int Wait(int Ms);
    // What it wrote on its standard error so far.
    std::string Errors();

private:
    pid_t FPid = -1;
    int FFd = -1;
    int FErr = -1;
    std::string FErrText;
};

// Whether lrzsz is installed (the tests that need it are skipped without it).
bool HaveLrzsz();
// Test files.
std::vector<unsigned char> RandomBytes(size_t Size, unsigned Seed);
void WriteBytes(const std::string& Path, const std::vector<unsigned char>& Bytes);
std::vector<unsigned char> ReadBytes(const std::string& Path);
// A fresh empty folder under the test's temporary folder.
std::string FreshFolder(const std::string& Name);

// Joins two descriptors (a pseudo-terminal's master and a peer's socket) on a thread of its own
// until destroyed. With noise it flips about one byte in FlipEvery and drops about one in
// DropEvery, in both directions, from a fixed seed.
class TRelay {
public:
    TRelay(int A, int B, unsigned FlipEvery = 0, unsigned DropEvery = 0, unsigned Seed = 1);
    ~TRelay();
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;
    int Damaged() const { return FDamaged.load(); }

private:
    void Run(int A, int B, unsigned FlipEvery, unsigned DropEvery, unsigned Seed);
    int FStop[2] = {-1, -1};
    std::atomic<int> FDamaged{0};
    std::thread FThread;
};
