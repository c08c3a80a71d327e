#pragma once
// A device that can be unplugged and plugged in again: a pseudo-terminal reached through a
// symbolic link, as a USB adapter is reached through /dev/serial/by-id. Unplug closes the
// master side (the port sees a hang-up); Plug makes a new pseudo-terminal and points the link
// at it, so the window opens the same name again.
//
// Also the helpers of the fault tests: counting threads and descriptors, and a byte pattern.
// Pumping the event loop comes from the window tests' TestPty.h.

#include "TestPty.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

class TPlugDevice {
public:
    explicit TPlugDevice(std::string LinkPath); // plugged in at once
    ~TPlugDevice();
    TPlugDevice(const TPlugDevice&) = delete;
    TPlugDevice& operator=(const TPlugDevice&) = delete;

    bool Plugged() const { return FMaster >= 0; }
    const std::string& LinkPath() const { return FLinkPath; }
    int Master() const { return FMaster; }

    void Plug();
    void Unplug();

    // Writes all of Bytes to the port, waiting for room up to Limit; false if it did not fit.
    bool Send(const std::string& Bytes, std::chrono::milliseconds Limit = 5s);
    // What the port has sent so far, up to Limit bytes, without waiting.
    std::string Drain(size_t Limit = SIZE_MAX);
    // Bytes the port has written that the device has not read yet.
    int Pending() const;
    // Bytes the device has sent that the port has not read yet.
    int PortPending() const;

private:
    std::string FLinkPath;
    int FMaster = -1;
    int FSlave = -1; // held open so that the line keeps its raw settings between opens
};

// Plays a busy device on another thread: sends Chunk again and again and reads whatever comes,
// until destroyed. Counts what it read.
class TBusyDevice {
public:
    TBusyDevice(int Master, std::string Chunk);
    ~TBusyDevice();
    TBusyDevice(const TBusyDevice&) = delete;
    TBusyDevice& operator=(const TBusyDevice&) = delete;

    uint64_t BytesRead() const { return FBytesRead.load(); }

private:
    void Run(int Master, const std::string& Chunk);

    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FBytesRead{0};
    std::thread FThread;
};

int CountThreads();
int CountDescriptors();

// Count bytes of a pattern that shows any loss, duplication or reordering.
std::string Pattern(size_t Count);
