#pragma once
// A pseudo-terminal that plays the serial device: the port object opens the slave by its path,
// the test reads and writes on the master side.

#include "SysUtilsUnit.h"

#include <chrono>
#include <functional>
#include <string>

using namespace std::chrono_literals;

class TPtyDevice {
public:
    TPtyDevice();  // fails the current test when no pseudo-terminal can be had
    ~TPtyDevice(); // closes both sides
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    const std::string& PortName() const { return FSlaveName; }
    int MasterFd() const { return FMaster; }

    // Writes every byte to the master side, as the device sending to the program.
    void Send(const TBytes& Data) const;
    void Send(const std::string& Text) const;
    // Reads from the master side until Count bytes have come or Limit has passed.
    TBytes Receive(size_t Count, std::chrono::milliseconds Limit = 5s) const;
    // Whatever comes within Quiet, for checking that nothing was sent.
    TBytes ReceiveWithin(std::chrono::milliseconds Quiet) const;

private:
    int FMaster = -1;
    int FSlave = -1; // held open so the master never sees a hang-up between opens
    std::string FSlaveName;
};

// Runs the event loop until Done() holds or Limit passes; returns Done().
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 5s);
// Runs the event loop for a while, for checking that nothing arrives.
void PumpFor(std::chrono::milliseconds Period);

// Bytes from text, for short literal blocks.
TBytes BytesOf(const std::string& Text);
