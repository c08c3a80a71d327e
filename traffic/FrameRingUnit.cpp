#include "FrameRingUnit.h"

#include <algorithm>

TFrameRing::TFrameRing(size_t Limit) : FLimit(std::clamp(Limit, LeastLimit, MostLimit)) {}

TTrafficFrame& TFrameRing::Append(TTrafficFrame Frame) {
    DropBeyond(FLimit - 1);
    FRows.push_back(std::move(Frame));
    return FRows.back();
}

void TFrameRing::SetLimit(size_t Limit) {
    FLimit = std::clamp(Limit, LeastLimit, MostLimit);
    DropBeyond(FLimit);
}

void TFrameRing::Clear() {
    FFirstSerial += FRows.size();
    FRows.clear();
    FRows.shrink_to_fit();
}

void TFrameRing::DropBeyond(size_t Limit) {
    while (FRows.size() > Limit) {
        FRows.pop_front();
        ++FFirstSerial;
        ++FDropped;
    }
}
