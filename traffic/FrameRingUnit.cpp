/*
 * Holds rows in a queue and drops the oldest from the front whenever the row or byte bound is
 * passed. Each path that adds or removes rows keeps FBytes at the sum of their sizes and, on
 * removal, moves FFirstSerial on, so a serial never comes to mean another row. New limits are
 * clamped first and then applied at once.
 */
#include "FrameRingUnit.h"

#include <algorithm>

TFrameRing::TFrameRing(size_t Limit, size_t ByteLimit)
    : FLimit(std::clamp(Limit, LeastLimit, MostLimit)),
      FByteLimit(std::clamp(ByteLimit, LeastByteLimit, MostByteLimit)) {}

const TTrafficFrame& TFrameRing::Append(TTrafficFrame Frame) {
    // A row built by appending may hold up to twice its bytes; it is kept at its size.
    if (Frame.Bytes.capacity() > Frame.Bytes.size() + Frame.Bytes.size() / 4)
        Frame.Bytes.shrink_to_fit();
    const size_t Allowed = BytesAllowed();
    // Makes room before the push, hence FLimit - 1. A row larger than Allowed gives a bound of 0
    // instead of an unsigned wrap; the rows holding bytes then go, and the new one is still added.
    DropBeyond(FLimit - 1, Allowed > Frame.Bytes.size() ? Allowed - Frame.Bytes.size() : 0);
    FBytes += Frame.Bytes.size();
    FRows.push_back(std::move(Frame));
    return FRows.back();
}

void TFrameRing::SetLimit(size_t Limit) {
    FLimit = std::clamp(Limit, LeastLimit, MostLimit);
    DropBeyond(FLimit, BytesAllowed());
}

void TFrameRing::SetByteLimit(size_t ByteLimit) {
    FByteLimit = std::clamp(ByteLimit, LeastByteLimit, MostByteLimit);
    DropBeyond(FLimit, BytesAllowed());
}

void TFrameRing::Clear() {
    FFirstSerial += FRows.size();
    FRows.clear();
    FRows.shrink_to_fit();
    FBytes = 0;
}

void TFrameRing::DropBeyond(size_t Limit, size_t ByteLimit) {
    while (!FRows.empty() && (FRows.size() > Limit || FBytes > ByteLimit))
        DropOldest();
}

void TFrameRing::DropOldest() {
    FBytes -= FRows.front().Bytes.size();
    FRows.pop_front();
    ++FFirstSerial;
    ++FDropped;
}
