#pragma once
// Test support for every suite that runs the program or its port objects against a
// pseudo-terminal. The master side plays the serial device; the code under test opens the slave
// by its path.
//
//   TPtyDevice   one pseudo-terminal. Send writes to the port, Receive/ReceiveWithin/Drain read
//                what the port wrote; Master() and Slave() give the raw descriptors (the slave
//                handle is the test's own, for reading the line settings back).
//   TPlugDevice  a device that can be unplugged and plugged in again, reached through a symbolic
//                link as a USB adapter is through /dev/serial/by-id.
//   TBusyDevice  traffic both ways on a thread of its own, until destroyed.
//   PumpUntil/PumpFor  run the event loop, through which the port objects deliver their events.
//   CountThreads/CountDescriptors  what the process holds, for leak checks.
//   Pattern      bytes that show any loss, duplication or reordering.
//
// Bytes travel as std::string (any byte value); BytesOf turns them into TBytes. Every time limit
// only bounds a failing test: sanitizer builds on a loaded machine may need the seconds.

#include "SysUtilsUnit.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

using namespace std::chrono_literals;

class TPtyDevice {
public:
    TPtyDevice(); // raw, 8 bits; adds a test failure when no pseudo-terminal can be had
    ~TPtyDevice();
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    bool Valid() const { return FMaster >= 0; }
    const std::string& SlavePath() const { return FSlavePath; }
    int Master() const { return FMaster; }
    int Slave() const { return FSlave; }

    // The device sends: writes all of Bytes, pumping the event loop while the line is full.
    // Adds a test failure and returns false when they did not all go within Limit.
    bool Send(std::string_view Bytes, std::chrono::milliseconds Limit = 5s);
    bool Send(const TBytes& Bytes, std::chrono::milliseconds Limit = 5s);
    // What the port sent: reads, pumping the event loop, until at least Count bytes have come or
    // Limit has passed. Everything read is returned, so bytes beyond Count show up too.
    std::string Receive(size_t Count, std::chrono::milliseconds Limit = 5s);
    // Whatever the port sends within Period, for checking that nothing was sent.
    std::string ReceiveWithin(std::chrono::milliseconds Period);
    // What the port has sent so far, up to Limit bytes, without waiting.
    std::string Drain(size_t Limit = SIZE_MAX);
    // Bytes the port has written that the device has not read yet.
    int Pending() const;
    // Bytes the device has sent that the port has not read yet.
    int PortPending() const;

    // The device goes away: the port sees a hang-up. The test's slave handle stays open.
    void CloseMaster();

protected:
    void Open();
    void Close();

private:
    int FMaster = -1;
    int FSlave = -1; // held open: the line keeps its settings and the master sees no hang-up
    std::string FSlavePath;
};

// A pseudo-terminal reached through a symbolic link. Unplug closes both sides (the port sees a
// hang-up); Plug makes a new pseudo-terminal and points the link at it, so the same name opens
// again. Plugged in from the start.
class TPlugDevice : public TPtyDevice {
public:
    explicit TPlugDevice(std::string LinkPath);
    ~TPlugDevice(); // removes the link

    bool Plugged() const { return Valid(); }
    const std::string& LinkPath() const { return FLinkPath; }

    void Plug();
    // The link goes with the device, as udev removes a /dev/serial/by-id link, so that the
    // pseudo-terminal number another process gets next is never reached through it.
    void Unplug();

private:
    void Link(); // points the link at the current pseudo-terminal

    std::string FLinkPath;
};

// A busy device on another thread: sends Chunk whenever the line has room (waiting Pause after
// each round) and reads whatever comes, until destroyed. A full line just drops a chunk.
class TBusyDevice {
public:
    TBusyDevice(int Master, std::string Chunk, std::chrono::milliseconds Pause = 0ms);
    ~TBusyDevice();
    TBusyDevice(const TBusyDevice&) = delete;
    TBusyDevice& operator=(const TBusyDevice&) = delete;

    uint64_t BytesRead() const { return FBytesRead.load(); }

private:
    void Run(int Master, const std::string& Chunk, std::chrono::milliseconds Pause);

    std::atomic<bool> FStop{false};
    std::atomic<uint64_t> FBytesRead{0};
    std::thread FThread;
};

// Runs the event loop until Done() holds or Limit passes; returns Done(). Pumps at least once.
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 10s);
// Runs the event loop for Period, to let late events show up.
void PumpFor(std::chrono::milliseconds Period);

int CountThreads();
int CountDescriptors();

// Count bytes that depend on their position and have no period of 256, so a lost, repeated or
// reordered block shows; Seed tells two patterns apart.
std::string Pattern(size_t Count, uint8_t Seed = 0);
TBytes BytesOf(std::string_view Bytes);
