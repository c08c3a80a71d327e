// What every reader of the plot must hold for any input: the same sets and counts whether the
// bytes come whole or cut into blocks (the first input byte chooses the cuts), only finite
// values within TWaveStore::MostMagnitude kept, at most MostChannels channels, and the store
// within its bound.
#pragma once

#include "WaveParserUnit.h"
#include "WaveStoreUnit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

inline void CheckWaveStore(const TWaveStore& Store) {
    if (Store.Size() > Store.Limit() || Store.Channels() > TWaveStore::MostChannels)
        abort();
    for (size_t Channel = 0; Channel < Store.Channels(); ++Channel)
        for (size_t Index = 0; Index < Store.Size(); ++Index) {
            const double Value = Store.Value(Channel, Index);
            if (!std::isnan(Value) && !(std::fabs(Value) <= TWaveStore::MostMagnitude))
                abort();
        }
}

inline void SameWaveStores(const TWaveStore& A, const TWaveStore& B) {
    if (A.Size() != B.Size() || A.Channels() != B.Channels() ||
        A.Counts().Sets != B.Counts().Sets || A.Counts().Skipped != B.Counts().Skipped ||
        A.Counts().Errors != B.Counts().Errors)
        abort();
    for (size_t Channel = 0; Channel < A.Channels(); ++Channel) {
        if (A.Name(Channel) != B.Name(Channel))
            abort();
        for (size_t Index = 0; Index < A.Size(); ++Index) {
            const double X = A.Value(Channel, Index);
            const double Y = B.Value(Channel, Index);
            if (std::memcmp(&X, &Y, sizeof X) != 0)
                abort();
        }
    }
}

// A reader fed the input whole, and again in pieces of 1 to 16 bytes (the first byte says how
// many), keeps the same store both ways.
template <class TParser> int FuzzWholeAndInPieces(const uint8_t* Data, size_t Size) {
    if (Size < 1)
        return 0;
    const size_t Step = Data[0] % 16 + 1;
    const std::string_view Input(reinterpret_cast<const char*>(Data + 1), Size - 1);

    TWaveStore Whole;
    TParser WholeParser(Whole);
    TMarkClock Clock(nullptr, 0, 1);
    WholeParser.Feed(Input, Clock);
    CheckWaveStore(Whole);

    TWaveStore Cut;
    TParser CutParser(Cut);
    for (size_t At = 0; At < Input.size(); At += Step) {
        TMarkClock Piece(nullptr, 0, 1);
        CutParser.Feed(Input.substr(At, Step), Piece);
    }
    SameWaveStores(Whole, Cut);
    return 0;
}
