#pragma once
// A pseudo-terminal as the serial device: the window opens the slave by its path, the test
// reads and writes the master side.

#include "SysUtilsUnit.h"

#include <chrono>
#include <functional>
#include <string>

using namespace std::chrono_literals;

class TTestPty {
public:
    TTestPty();
    ~TTestPty();
    TTestPty(const TTestPty&) = delete;
    TTestPty& operator=(const TTestPty&) = delete;

    bool Valid() const { return FMaster >= 0; }
    const std::string& SlaveName() const { return FSlaveName; }

    // Writes to the master side: the device sends to the program.
    void Send(const std::string& Bytes) const;
    // Reads from the master side until Count bytes have come or Limit has passed, pumping the
    // event loop meanwhile.
    std::string Receive(size_t Count, std::chrono::milliseconds Limit = 5s) const;
    // Whatever comes within Period.
    std::string ReceiveWithin(std::chrono::milliseconds Period) const;

private:
    int FMaster = -1;
    int FSlave = -1; // held open so that the master never sees a hang-up
    std::string FSlaveName;
};

// Runs the event loop until Done() holds or Limit passes; returns Done(). The limit only bounds
// a failing test: sanitizer builds on a loaded machine may need the seconds.
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 10s);
void PumpFor(std::chrono::milliseconds Period);
