/*
 * Each level is a ring of blocks, a block's slot being its number modulo the blocks kept. Add
 * gathers a block of level 1 in FMin and FMax; EndBlock then merges it into every level through
 * Merge, and Locate follows the stored child positions down from an extreme to its set number.
 */
#include "WaveSummaryUnit.h"

size_t TWaveSummary::BytesFor(size_t Limit) {
    size_t Bytes = 0;
    for (int Level = 1; Level <= Levels; ++Level)
        Bytes += (Limit / BlockSize(Level) + 2) * (2 * sizeof(double) + 2);
    return Bytes;
}

// One more block than the kept sets fill: the oldest, partly dropped, is still there while the
// newest fills.
void TWaveSummary::Reset(size_t Limit) {
    for (int Level = 1; Level <= Levels; ++Level) {
        FBlocks[Level - 1] = Limit / BlockSize(Level) + 2;
        TLevel& Of = FLevels[Level - 1];
        Of = TLevel();
    }
    // No block has this number, so the first Add enters one.
    FBlock = ~uint64_t{0};
    FNext = 0;
}

void TWaveSummary::Merge(int Level, uint64_t Block, double Min, double Max, uint8_t MinAt,
                         uint8_t MaxAt, bool First) {
    TLevel& Of = FLevels[Level - 1];
    const size_t S = Slot(Level, Block);
    if (S >= Of.Min.size()) {
        Of.Min.resize(S + 1, INFINITY);
        Of.Max.resize(S + 1, -INFINITY);
        Of.MinAt.resize(S + 1, 0);
        Of.MaxAt.resize(S + 1, 0);
    }
    // The slot may still hold an older block, whose extremes would otherwise mix with the new
    // ones.
    if (First) {
        Of.Min[S] = INFINITY;
        Of.Max[S] = -INFINITY;
    }
    if (Min < Of.Min[S])
        Of.Min[S] = Min, Of.MinAt[S] = MinAt;
    if (Max > Of.Max[S])
        Of.Max[S] = Max, Of.MaxAt[S] = MaxAt;
}

void TWaveSummary::EnterBlock(uint64_t Block) {
    FBlock = Block;
    FMin = INFINITY;
    FMax = -INFINITY;
}

void TWaveSummary::EndBlock() {
    Merge(1, FBlock, FMin, FMax, FMinAt, FMaxAt, true);
    const uint64_t Start = FBlock * FirstBlock;
    for (int Level = 2; Level <= Levels; ++Level) {
        const uint64_t Below = BlockSize(Level - 1);
        // Block 10 of level 1 starts at set 640: at level 2 it is part 2 of block 1.
        const auto Part = static_cast<uint8_t>(Start / Below % Fan);
        Merge(Level, Start / BlockSize(Level), FMin, FMax, Part, Part,
              Start % BlockSize(Level) == 0);
    }
}

uint64_t TWaveSummary::Locate(int Level, uint64_t Block, bool Min) const {
    for (; Level > 1; --Level) {
        const TLevel& Of = FLevels[Level - 1];
        const size_t S = Slot(Level, Block);
        // Block 1 of level 2 with child 2 leads to block 10 of level 1; child 5 there gives set
        // 645.
        Block = Block * Fan + (Min ? Of.MinAt[S] : Of.MaxAt[S]);
    }
    const TLevel& One = FLevels[0];
    const size_t S = Slot(1, Block);
    return Block * FirstBlock + (Min ? One.MinAt[S] : One.MaxAt[S]);
}
