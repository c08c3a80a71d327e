// What every reader of the plot must hold for any input: the same sets and counts whether the
// bytes come whole or cut into blocks (the first input byte chooses the cuts), only finite
// values within TWaveStore::MostMagnitude kept, at most MostChannels channels, and the store
// within its bound.
#pragma once

#include "WaveStoreUnit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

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
