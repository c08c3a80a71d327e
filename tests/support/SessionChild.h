#pragma once
// A child process that starts a session of its own and takes a terminal as its controlling
// terminal, as a shell does with the terminal it runs in; it holds it until destroyed.

#include <string>
#include <sys/types.h>

class TSessionChild {
public:
    explicit TSessionChild(const std::string& TerminalPath);
    ~TSessionChild(); // ends the child and waits for it
    TSessionChild(const TSessionChild&) = delete;
    TSessionChild& operator=(const TSessionChild&) = delete;

    // The child has taken the terminal (false: it could not, and has ended).
    bool Holds() const { return FHolds; }

private:
    pid_t FChild = -1;
    int FRelease = -1; // closing it ends the child
    bool FHolds = false;
};
