#pragma once
// A channel's min/max pyramid: for blocks of 64 sets, and of 8 such blocks at each level above,
// the smallest and the largest value and where in the block they lie. A span of any length is
// then read as a few blocks of each level instead of each value: the draw of ten million kept
// sets reads about as much as that of a few thousand. Blocks are counted by set number (the
// number of a set among all since the last clear), so that dropping the oldest sets moves
// nothing; a block is used only where every one of its sets is still kept, and so was added
// whole.
//
// It takes 18 bytes for each 64 sets and level 1, an eighth of that for each level above:
// 4 % of the values' 8 bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class TWaveSummary {
public:
    static constexpr uint64_t FirstBlock = 64; // sets in a block of level 1
    static constexpr uint64_t Fan = 8;         // blocks of a level in a block of the next
    static constexpr int Levels = 6;           // the top block holds 64 × 8^5 = 2,097,152 sets

    // Room for the blocks of Limit kept sets (taken as sets come); every block is empty.
    void Reset(size_t Limit);
    // The number Add takes next (0 after Reset).
    uint64_t Next() const { return FNext; }
    // The value of set Number (NaN for none); numbers rise one by one, except that some may be
    // left out where the sets were dropped before they were added. Level 1 takes
    // every value; the levels above take a block of level 1 once it is whole, so that a set
    // costs two comparisons.
    void Add(uint64_t Number, double Value) {
        const uint64_t Block = Number / FirstBlock;
        const auto Child = static_cast<uint8_t>(Number % FirstBlock);
        FNext = Number + 1;
        if (Block != FBlock)
            EnterBlock(Block);
        // NaN compares false: it changes nothing.
        if (Value < FMin)
            FMin = Value, FMinAt = Child;
        if (Value > FMax)
            FMax = Value, FMaxAt = Child;
        if (Child == FirstBlock - 1)
            EndBlock();
    }

    // The bytes it takes for Limit kept sets.
    static size_t BytesFor(size_t Limit);

    struct TExtremes {
        double Min = INFINITY;
        double Max = -INFINITY;
        uint64_t MinAt = 0; // set numbers; the first where a value occurs more than once
        uint64_t MaxAt = 0;
    };
    // The extremes of the sets From..To-1 (numbers, all kept); Value(Number) reads one set's
    // value where no block covers it. Reads counts the values and blocks looked at.
    template <class TValue>
    TExtremes Extremes(uint64_t From, uint64_t To, TValue&& Value, uint64_t& Reads) const;

    // The size of a block of Level (1..Levels).
    static constexpr uint64_t BlockSize(int Level) {
        uint64_t Size = FirstBlock;
        for (int Above = 1; Above < Level; ++Above)
            Size *= Fan;
        return Size;
    }

private:
    struct TLevel {
        std::vector<double> Min;
        std::vector<double> Max;
        std::vector<uint8_t> MinAt; // the child (a set at level 1, a block below above it)
        std::vector<uint8_t> MaxAt;
    };
    void EnterBlock(uint64_t Block);
    void EndBlock(); // the block of level 1 is whole: into the levels
    void Merge(int Level, uint64_t Block, double Min, double Max, uint8_t MinAt, uint8_t MaxAt,
               bool First);
    // Where, in set numbers, the extreme of Block at Level lies.
    uint64_t Locate(int Level, uint64_t Block, bool Min) const;
    size_t Slot(int Level, uint64_t Block) const {
        return static_cast<size_t>(Block % FBlocks[Level - 1]);
    }

    TLevel FLevels[Levels];
    uint64_t FBlocks[Levels] = {1, 1, 1, 1, 1, 1}; // the blocks each level keeps, at most
    uint64_t FNext = 0;
    uint64_t FBlock = ~uint64_t{0}; // the block of level 1 that Add fills, with its extremes
    double FMin = INFINITY;
    double FMax = -INFINITY;
    uint8_t FMinAt = 0;
    uint8_t FMaxAt = 0;
};

template <class TValue>
TWaveSummary::TExtremes TWaveSummary::Extremes(uint64_t From, uint64_t To, TValue&& Value,
                                               uint64_t& Reads) const {
    TExtremes Found;
    int MinLevel = 0;
    int MaxLevel = 0;
    uint64_t MinBlock = 0;
    uint64_t MaxBlock = 0;
    for (uint64_t At = From; At < To;) {
        int Level = 0;
        while (Level < Levels && At % BlockSize(Level + 1) == 0 && At + BlockSize(Level + 1) <= To)
            ++Level;
        ++Reads;
        if (Level == 0) {
            const double One = Value(At);
            if (One < Found.Min)
                Found.Min = One, Found.MinAt = At, MinLevel = 0;
            if (One > Found.Max)
                Found.Max = One, Found.MaxAt = At, MaxLevel = 0;
            ++At;
            continue;
        }
        const uint64_t Block = At / BlockSize(Level);
        const TLevel& Of = FLevels[Level - 1];
        const size_t S = Slot(Level, Block);
        if (Of.Min[S] < Found.Min)
            Found.Min = Of.Min[S], MinLevel = Level, MinBlock = Block;
        if (Of.Max[S] > Found.Max)
            Found.Max = Of.Max[S], MaxLevel = Level, MaxBlock = Block;
        At += BlockSize(Level);
    }
    if (MinLevel > 0)
        Found.MinAt = Locate(MinLevel, MinBlock, true), Reads += static_cast<uint64_t>(MinLevel);
    if (MaxLevel > 0)
        Found.MaxAt = Locate(MaxLevel, MaxBlock, false), Reads += static_cast<uint64_t>(MaxLevel);
    return Found;
}
