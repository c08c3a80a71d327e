#pragma once
// A pseudo-terminal whose master side plays the device, and small helpers of the serial tests:
// pumping the event loop until a condition holds, and counting threads and descriptors.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

class TPtyDevice {
public:
    TPtyDevice();  // fails the test (ADD_FAILURE) when no pseudo-terminal can be made
    ~TPtyDevice(); // closes what is still open
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    const std::string& SlavePath() const { return FSlavePath; }
    int Master() const { return FMaster; }
    int Slave() const { return FSlave; } // our own handle on the port's tty, for read-backs

    // Writes everything to the master, waiting for room; false on an error.
    bool WriteAll(const std::vector<uint8_t>& Data);
    // Reads from the master until Count bytes came or Limit passed.
    std::vector<uint8_t> ReadExactly(size_t Count, std::chrono::milliseconds Limit = 5s);
    // The device goes away: the port side sees a hang-up.
    void CloseMaster();

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

// Runs the owner thread's event loop until Done() or Limit; returns Done().
bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 5s);
// Runs the event loop for a while, to let late events show up.
void PumpFor(std::chrono::milliseconds Span);

std::vector<uint8_t> Pattern(size_t Count, uint8_t Seed = 0);
int CountThreads();
int CountDescriptors();
