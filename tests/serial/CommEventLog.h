/*
 * Hooks itself to a port's events and keeps what they bring, so a test can let the port run and
 * look at the results afterwards. Attach must come before the traffic of interest; the handlers
 * then fill the lists and counters, and the two byte methods add up or join the blocks in order of
 * arrival.
 */
#pragma once
// Records every event a port object raises, for the tests to look at.
#include "CommUnit.h"

#include <cstdint>
#include <vector>

struct TCommEventLog {
    std::vector<std::vector<uint8_t>> Blocks;
    bool EveryBlockZeroTerminated = true;
    int SendDataEmpty = 0;
    std::vector<int> SendFailures; // the errno of each failed send
    int Hangups = 0;
    std::vector<uint32_t> Errors;
    std::vector<uint32_t> ModemEvents;

    // The handlers hold a pointer to this log, so it must not be moved, copied in place of the
    // original or destroyed while the port can still raise events.
    void Attach(TComm& Comm) {
        Comm.OnReceiveData = [this](TComm*, const uint8_t* Buffer, uint16_t Length) {
            Blocks.emplace_back(Buffer, Buffer + Length);
            // Reads the byte just past the block, which the port has to supply as zero. One miss
            // keeps the flag false for good.
            EveryBlockZeroTerminated = EveryBlockZeroTerminated && Buffer[Length] == 0;
        };
        Comm.OnSendDataEmpty = [this](TComm*) { ++SendDataEmpty; };
        Comm.OnSendFailed = [this](TComm*, int ErrorCode) { SendFailures.push_back(ErrorCode); };
        Comm.OnRequestHangup = [this](QObject*) { ++Hangups; };
        Comm.OnReceiveError = [this](TComm*, uint32_t Mask) { Errors.push_back(Mask); };
        Comm.OnModemStateChange = [this](TComm*, uint32_t Bits) { ModemEvents.push_back(Bits); };
    }

    size_t BytesReceived() const {
        size_t Total = 0;
        for (const auto& Block : Blocks) {
            Total += Block.size();
        }
        return Total;
    }

    std::vector<uint8_t> AllReceived() const {
        std::vector<uint8_t> All;
        for (const auto& Block : Blocks) {
            All.insert(All.end(), Block.begin(), Block.end());
        }
        return All;
    }
};
