#pragma once
// The rows of the traffic record: received and sent frames and port events, each with its time,
// kept in a ring of at most a given number of rows holding at most a given number of bytes: a
// stream at line rate fills few rows with many bytes, a protocol many rows with few, and either
// bound keeps the program's memory in check. Owner (main) thread only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

enum class TTrafficDirection : uint8_t { Received, Sent, Event };

struct TTrafficFrame {
    std::string Bytes; // the frame's bytes as they went over the line; an event's text (UTF-8)
    int64_t StartRealNs = 0;  // CLOCK_REALTIME of the first byte
    int64_t StartMonoNs = 0;  // CLOCK_MONOTONIC of the first byte
    int64_t EndMonoNs = 0;    // CLOCK_MONOTONIC of the last byte
    int64_t GapBeforeNs = -1; // from the end of the row before to the start of this one; -1: none
    TTrafficDirection Direction = TTrafficDirection::Received;
    bool Continued = false;   // goes on from the row before (a frame longer than a row holds)
    bool StreamStart = false; // an event: a port opened or came back; a new stream starts
};

class TFrameRing {
public:
    static constexpr size_t DefaultLimit = 100'000;
    static constexpr size_t LeastLimit = 1'000;
    static constexpr size_t MostLimit = 10'000'000;
    // The bytes kept are at most the byte limit; a row limit raised above the default also
    // allows AverageRowBytes for each of its rows, if that is more, so that the rows asked for
    // can be kept without a second setting.
    static constexpr size_t DefaultByteLimit = size_t{256} << 10;
    static constexpr size_t LeastByteLimit = size_t{64} << 10;
    static constexpr size_t MostByteLimit = size_t{1} << 31;
    static constexpr size_t AverageRowBytes = 16;

    explicit TFrameRing(size_t Limit = DefaultLimit, size_t ByteLimit = DefaultByteLimit);

    // Adds a row behind the others; the oldest rows go (and are counted) beyond the limits. The
    // newest row stays whatever its size.
    const TTrafficFrame& Append(TTrafficFrame Frame);
    size_t Limit() const { return FLimit; }
    void SetLimit(size_t Limit); // clamped to LeastLimit..MostLimit
    size_t ByteLimit() const { return FByteLimit; }
    void SetByteLimit(size_t ByteLimit); // clamped to LeastByteLimit..MostByteLimit
    // The bytes the kept rows may hold under both settings.
    size_t BytesAllowed() const {
        return FLimit > DefaultLimit ? std::max(FByteLimit, FLimit * AverageRowBytes) : FByteLimit;
    }
    size_t Bytes() const { return FBytes; } // held by the kept rows
    void Clear();                           // the rows go without being counted as dropped

    size_t Size() const { return FRows.size(); }
    bool Empty() const { return FRows.empty(); }
    // Rows are numbered for good from the first one ever added, so that a view can tell which
    // of the rows it shows have gone.
    uint64_t FirstSerial() const { return FFirstSerial; }
    uint64_t EndSerial() const { return FFirstSerial + FRows.size(); }
    const TTrafficFrame& AtSerial(uint64_t Serial) const { return FRows[Serial - FFirstSerial]; }
    const TTrafficFrame& At(size_t Index) const { return FRows[Index]; }
    const TTrafficFrame& Back() const { return FRows.back(); }
    uint64_t Dropped() const { return FDropped; }

private:
    void DropBeyond(size_t Limit, size_t ByteLimit);
    void DropOldest();

    std::deque<TTrafficFrame> FRows;
    size_t FLimit;
    size_t FByteLimit;
    size_t FBytes = 0;
    uint64_t FFirstSerial = 0;
    uint64_t FDropped = 0;
};
