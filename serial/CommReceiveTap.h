#pragma once
// An early view of the bytes the read threads read, for consumers that cannot wait for the
// received blocks (a block ends only on a quiet line or a full buffer): a console that shows
// output as it comes, a file transfer that answers a protocol at once.
//
// A consumer gets the bytes of every port object's reads in read order, each piece with the
// time of its read, gathered in a buffer of its own that the read threads append to and the
// consumer empties on its thread. The buffer is bounded: what would pass its bound is dropped
// and counted, so a consumer that stops taking costs no more memory and never slows a read.
// While no consumer listens, a read thread pays one relaxed atomic load.

#include "CommTimes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TComm;

// The bytes from Offset on (up to the next piece's Offset) came from Port's read at When.
struct TTapPiece {
    size_t Offset = 0;
    const TComm* Port = nullptr;
    TCommTime When;
};

// What a consumer takes at once: the bytes since the last take, in read order.
struct TTapBatch {
    std::string Bytes;
    std::vector<TTapPiece> Pieces;
    uint64_t Dropped = 0; // bytes lost to the bound since the last take
};

class TCommReceiveTap {
public:
    static constexpr size_t DefaultBound = 4u << 20;

    // Wake runs on a read thread when bytes arrive in an empty buffer; it must only hand the
    // news to the consumer's thread (a queued call), never take the bytes there. It is not
    // called again until the consumer has taken them, so wakes never pile up.
    explicit TCommReceiveTap(std::function<void()> Wake, size_t Bound = DefaultBound);
    // Stops listening first: once it returns, no read thread touches the tap.
    ~TCommReceiveTap();
    TCommReceiveTap(const TCommReceiveTap&) = delete;
    TCommReceiveTap& operator=(const TCommReceiveTap&) = delete;

    // The consumer's thread.
    void Listen(bool On);
    bool Listening() const { return FListening; }
    // The bytes so far. Holding the wake, the read threads post none until the next Take
    // without it: a consumer that looks again soon by itself (on a timer, while bytes keep
    // coming) saves a wake a read.
    TTapBatch Take(bool HoldWake = false);

    // A read thread, under the registry's lock.
    void Append(const TComm* Port, const uint8_t* Data, size_t Count, TCommTime When);

private:
    std::function<void()> FWake;
    const size_t FBound;
    bool FListening = false;
    std::mutex FLock;
    TTapBatch FPending;
    bool FWakePending = false;
};

// Whether any tap listens: read threads look before they copy anything.
bool CommReceiveTapped();
// A read thread: hands the bytes of one read to every listening tap.
void CommReceiveTapFeed(const TComm* Port, const uint8_t* Data, size_t Count, TCommTime When);
