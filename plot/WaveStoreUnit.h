#pragma once
// The kept sample sets of the plot: the newest Limit() sets, each one time (the monotonic time
// its last byte was read) and one value per channel, up to MostChannels. A channel a set does
// not reach holds NaN for it. Each value takes 8 bytes and each set one time of 8 bytes, and
// each channel's min/max pyramid 4 % more; older sets are dropped and counted. Owner (main)
// thread only.

#include "WaveSummaryUnit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct TWaveCounts {
    uint64_t Sets = 0;    // sets taken
    uint64_t Skipped = 0; // lines without a number
    uint64_t Errors = 0;  // lines, frames and answers that could not be read whole
    uint64_t Dropped = 0; // sets gone for the bound
    uint64_t Extra = 0;   // values beyond the last channel
};

class TWaveStore {
public:
    static constexpr size_t MostChannels = 32;
    static constexpr size_t DefaultLimit = 100'000;
    static constexpr size_t LeastLimit = 1'000;
    static constexpr size_t MostLimit = 10'000'000;
    // Values of larger size are refused: an axis spanning them could not be drawn.
    static constexpr double MostMagnitude = 1e200;

    explicit TWaveStore(size_t Limit = DefaultLimit);

    // A set at MonoNs; values beyond MostChannels are counted in Extra.
    void Add(int64_t MonoNs, const double* Values, size_t Count);
    // Names channel Channel (< MostChannels), making it if needed.
    void SetName(size_t Channel, const std::string& Name);
    // The channel of that name, made with it when there is none; MostChannels when all are made.
    size_t ChannelNamed(std::string_view Name);
    const std::string& Name(size_t Channel) const { return FNames[Channel]; }

    size_t Limit() const { return FLimit; }
    // The bytes Limit sets of Channels channels take, pyramids included.
    static uint64_t BytesFor(size_t Limit, size_t Channels);
    // The extremes of Channel over the sets From..To-1, with the indices where they are (the
    // first where one occurs more than once); Min > Max where all are NaN. It reads a few blocks
    // of the pyramid, not every value.
    struct TExtremes {
        double Min = INFINITY;
        double Max = -INFINITY;
        size_t MinAt = 0;
        size_t MaxAt = 0;
    };
    TExtremes Extremes(size_t Channel, size_t From, size_t To) const;
    // The values and blocks Extremes looked at so far (what a draw costs).
    uint64_t Reads() const { return FReads; }
    void SetLimit(size_t Limit); // clamped to LeastLimit..MostLimit; the newest sets stay
    // Every set, name and count goes.
    void Clear();
    // Every set and count goes; the channels keep their names.
    void ClearSets();
    // Each kept value becomes Map(value) (NaN stays NaN).
    template <class TMap> void MapValues(TMap&& Map) {
        for (auto& Channel : FValues)
            for (double& Value : Channel)
                if (Value == Value)
                    Value = Map(Value);
        RebuildSummaries();
        ++FGeneration;
    }

    // The values are float32 (binary float): the CSV writes each in float's shortest form.
    bool SingleValues() const { return FSingleValues; }
    void SetSingleValues(bool Single) { FSingleValues = Single; }

    // The curves break before the next set (the stream stopped: a port closed or was lost).
    void Break();
    // The curves break between set Index - 1 and set Index.
    bool BreakBefore(size_t Index) const;
    // The first break after set From (the index of the set it comes before), or Size().
    size_t NextBreak(size_t From) const;

    size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }
    size_t Channels() const { return FNames.size(); }
    // Set Index counts from the oldest kept one.
    int64_t TimeNs(size_t Index) const { return FTimes[Slot(Index)]; }
    double Value(size_t Channel, size_t Index) const { return FValues[Channel][Slot(Index)]; }
    // Seconds of set Index since the first set after the last Clear.
    double Seconds(size_t Index) const {
        return static_cast<double>(TimeNs(Index) - FOriginNs) * 1e-9;
    }
    // The number of set Index among all sets since the last Clear (0 for the first).
    uint64_t Number(size_t Index) const { return FCounts.Dropped + Index; }
    // The newest value of a channel; NaN when the newest set has none.
    double Newest(size_t Channel) const;

    TWaveCounts& Counts() { return FCounts; }
    const TWaveCounts& Counts() const { return FCounts; }
    // Grows with every change of the sets, names or counts: a view draws when it moved.
    uint64_t Generation() const { return FGeneration; }
    void Touch() { ++FGeneration; }

    // Calls Visit(const double* Values, size_t Count) for the stored values of Channel of the
    // sets From..To-1, in order, in at most two runs.
    template <class TVisit>
    void ForRuns(size_t Channel, size_t From, size_t To, TVisit&& Visit) const {
        if (From >= To)
            return;
        const double* Base = FValues[Channel].data();
        const size_t Begin = Slot(From);
        const size_t Count = To - From;
        const size_t First = std::min(Count, FValues[Channel].size() - Begin);
        Visit(Base + Begin, First);
        if (First < Count)
            Visit(Base, Count - First);
    }

private:
    size_t Slot(size_t Index) const {
        const size_t Slot = FHead + Index;
        return Slot >= FTimes.size() ? Slot - FTimes.size() : Slot;
    }
    void AddChannel();
    void RebuildSummaries();
    void CatchUp(size_t Channel) const;
    void KeepBreaks(); // after a set is added

    size_t FLimit;
    size_t FHead = 0; // slot of the oldest set once the ring is full
    size_t FSize = 0;
    int64_t FOriginNs = 0;
    std::vector<int64_t> FTimes;
    std::vector<std::vector<double>> FValues;     // per channel, slots as FTimes
    mutable std::vector<TWaveSummary> FSummaries; // per channel, made up to date when read
    mutable uint64_t FReads = 0;
    std::vector<std::string> FNames;
    TWaveCounts FCounts;
    uint64_t FGeneration = 0;
    bool FSingleValues = false;
    bool FBreakNext = false;
    std::deque<uint64_t> FBreaks; // set numbers a break comes before, rising
};

// The default name of a channel: "通道 N", N from 1.
std::string DefaultChannelName(size_t Channel);
