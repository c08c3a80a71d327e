/*
 * Keeps the newest sets in a ring: the times and each channel's values share the same slots, and
 * FHead is the slot of the oldest set. A set also has a number, the dropped count plus its index,
 * which stays the same while indices shift. Breaks and summaries go by that number, so overwriting
 * the oldest set moves neither. Add writes a set and feeds the summaries that are up to date;
 * Extremes first has CatchUp fill one that is behind.
 */
#include "WaveStoreUnit.h"

#include <cmath>
#include <limits>

namespace {
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
} // namespace

// As the CSV keeps it, whatever the interface's language; the window shows it translated.
std::string DefaultChannelName(size_t Channel) {
    return "通道 " + std::to_string(Channel + 1);
}

TWaveStore::TWaveStore(size_t Limit) : FLimit(std::clamp(Limit, LeastLimit, MostLimit)) {}

void TWaveStore::AddChannel() {
    FNames.push_back(DefaultChannelName(FNames.size()));
    FValues.emplace_back(FTimes.size(), NoValue);
    FSummaries.emplace_back().Reset(FLimit); // takes the sets before, NaN for it, when read
}

uint64_t TWaveStore::BytesFor(size_t Limit, size_t Channels) {
    return uint64_t{Limit} * (sizeof(int64_t) + Channels * sizeof(double)) +
           uint64_t{Channels} * TWaveSummary::BytesFor(Limit);
}

// Made again when they are next read.
void TWaveStore::RebuildSummaries() {
    for (auto& Summary : FSummaries)
        Summary.Reset(FLimit);
}

// A pyramid made again takes the kept sets it lacks, in runs of values side by side.
void TWaveStore::CatchUp(size_t Channel) const {
    TWaveSummary& Summary = FSummaries[Channel];
    const uint64_t First = FCounts.Dropped;
    // After a reset Next() is 0, so with 500 sets dropped the work starts at number 500, the
    // oldest set still readable.
    const uint64_t From = std::max(Summary.Next(), First);
    if (From >= First + FSize)
        return;
    uint64_t Number = From;
    ForRuns(Channel, static_cast<size_t>(From - First), FSize,
            [&](const double* Values, size_t Count) {
                for (size_t Offset = 0; Offset < Count; ++Offset)
                    Summary.Add(Number++, Values[Offset]);
            });
}

TWaveStore::TExtremes TWaveStore::Extremes(size_t Channel, size_t From, size_t To) const {
    TExtremes Found;
    if (From >= To)
        return Found;
    CatchUp(Channel);
    const uint64_t First = FCounts.Dropped;
    const auto Found64 = FSummaries[Channel].Extremes(
        First + From, First + To,
        [&](uint64_t Number) { return Value(Channel, static_cast<size_t>(Number - First)); },
        FReads);
    Found.Min = Found64.Min;
    Found.Max = Found64.Max;
    // With only NaN in the range these positions name no set; ReduceMinMax tests Min > Max before
    // it uses them.
    Found.MinAt = static_cast<size_t>(Found64.MinAt - First);
    Found.MaxAt = static_cast<size_t>(Found64.MaxAt - First);
    return Found;
}

void TWaveStore::Add(int64_t MonoNs, const double* Values, size_t Count) {
    if (Count > MostChannels) {
        FCounts.Extra += Count - MostChannels;
        Count = MostChannels;
    }
    while (FNames.size() < Count)
        AddChannel();
    if (FSize == 0 && FCounts.Dropped == 0)
        FOriginNs = MonoNs;
    size_t At = 0;
    // While the ring fills, FHead is 0 and slots equal indices, so appending keeps the order.
    if (FSize < FLimit) {
        At = FTimes.size();
        FTimes.push_back(MonoNs);
        for (auto& Channel : FValues)
            Channel.push_back(NoValue);
        ++FSize;
    } else {
        // The oldest slot takes the new set. At a limit of 1000, set number 1000 goes to slot 0,
        // FHead and Dropped become 1, and Number(999) is 1000.
        At = FHead;
        FTimes[At] = MonoNs;
        FHead = FHead + 1 == FTimes.size() ? 0 : FHead + 1;
        ++FCounts.Dropped;
    }
    // The pyramids take the set now, while it is at hand; one made again (a new bound, values
    // read again, a new channel) takes the sets it lacks when it is next read.
    const uint64_t Newest = Number(FSize - 1);
    for (size_t Channel = 0; Channel < FValues.size(); ++Channel) {
        const double Value = Channel < Count ? Values[Channel] : NoValue;
        FValues[Channel][At] = Value;
        // A summary that is behind must not take this value: CatchUp starts at Next(), so the sets
        // jumped over would stay missing.
        if (FSummaries[Channel].Next() == Newest)
            FSummaries[Channel].Add(Newest, Value);
    }
    if (FBreakNext || !FBreaks.empty()) [[unlikely]]
        KeepBreaks();
    ++FCounts.Sets;
    ++FGeneration;
}

void TWaveStore::SetName(size_t Channel, const std::string& Name) {
    if (Channel >= MostChannels)
        return;
    while (FNames.size() <= Channel)
        AddChannel();
    if (FNames[Channel] != Name) {
        FNames[Channel] = Name;
        ++FGeneration;
    }
}

size_t TWaveStore::ChannelNamed(std::string_view Name) {
    const auto Found = std::find(FNames.begin(), FNames.end(), Name);
    if (Found != FNames.end())
        return static_cast<size_t>(Found - FNames.begin());
    if (FNames.size() >= MostChannels)
        return MostChannels;
    SetName(FNames.size(), std::string(Name));
    return FNames.size() - 1;
}

void TWaveStore::KeepBreaks() {
    if (FBreakNext && FSize > 1)
        FBreaks.push_back(Number(FSize - 1));
    FBreakNext = false;
    while (!FBreaks.empty() && FBreaks.front() <= FCounts.Dropped)
        FBreaks.pop_front(); // a break before the oldest kept set breaks nothing
}

void TWaveStore::Break() {
    // With no set kept there is nothing to break from; repeated calls before the next set still
    // make one break.
    FBreakNext = FSize > 0;
}

bool TWaveStore::BreakBefore(size_t Index) const {
    return std::binary_search(FBreaks.begin(), FBreaks.end(), Number(Index));
}

size_t TWaveStore::NextBreak(size_t From) const {
    // A break at From itself lies before that set and is passed over. With 10 dropped, From 3 is
    // number 13, and a break at 15 gives index 5.
    const auto Found = std::upper_bound(FBreaks.begin(), FBreaks.end(), Number(From));
    return Found == FBreaks.end() ? FSize : static_cast<size_t>(*Found - FCounts.Dropped);
}

double TWaveStore::Newest(size_t Channel) const {
    return FSize == 0 ? NoValue : Value(Channel, FSize - 1);
}

// The newest sets move into vectors of their own, oldest first.
void TWaveStore::SetLimit(size_t Limit) {
    Limit = std::clamp(Limit, LeastLimit, MostLimit);
    if (Limit == FLimit)
        return;
    const size_t Keep = std::min(FSize, Limit);
    const size_t From = FSize - Keep;
    std::vector<int64_t> Times;
    Times.reserve(Keep);
    for (size_t Index = From; Index < FSize; ++Index)
        Times.push_back(TimeNs(Index));
    for (auto& Channel : FValues) {
        std::vector<double> Values;
        Values.reserve(Keep);
        for (size_t Index = From; Index < FSize; ++Index)
            Values.push_back(Channel[Slot(Index)]);
        Channel.swap(Values);
    }
    // The times are swapped after the values: Slot, used in the copying above, wraps at the size
    // of FTimes.
    FTimes.swap(Times);
    // The sets left out count as dropped, so those that stay keep their numbers, which FBreaks
    // relies on.
    FCounts.Dropped += From;
    // Add appends while below the limit, which is right only with the oldest set in slot 0.
    FHead = 0;
    FSize = Keep;
    FLimit = Limit;
    RebuildSummaries();
    while (!FBreaks.empty() && FBreaks.front() <= FCounts.Dropped)
        FBreaks.pop_front();
    ++FGeneration;
}

void TWaveStore::Clear() {
    ClearSets();
    FValues.clear();
    FSummaries.clear();
    FNames.clear();
}

void TWaveStore::ClearSets() {
    FTimes = {};
    // Each channel's vector is emptied but stays, so FValues still matches FNames.
    for (auto& Channel : FValues)
        Channel = {};
    for (auto& Summary : FSummaries)
        Summary.Reset(FLimit);
    FHead = 0;
    FSize = 0;
    // Numbers start at 0 again, which is why summaries and breaks go too; the next Add sets a new
    // origin.
    FCounts = {};
    FBreaks.clear();
    FBreakNext = false;
    ++FGeneration;
}
