// The kept sets: the bound, the min/max reduction a view draws, and the CSV they export.

#include "WaveCsvUnit.h"
#include "WaveReduceUnit.h"
#include "WaveStoreUnit.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Makes each value tell where it belongs: set 1500, channel 2 holds 1500 + 0.5 * 2 = 1501. Values
// and times start from zero again at each call.
void AddSets(TWaveStore& Store, size_t Count, size_t Channels, int64_t StepNs = 1'000'000) {
    std::vector<double> Values(Channels);
    for (size_t Index = 0; Index < Count; ++Index) {
        for (size_t Channel = 0; Channel < Channels; ++Channel)
            Values[Channel] = static_cast<double>(Index) + 0.5 * static_cast<double>(Channel);
        Store.Add(static_cast<int64_t>(Index) * StepNs, Values.data(), Channels);
    }
}

} // namespace

TEST(WaveStore, KeepsTheNewestSetsWithinTheBound) {
    // The smallest bound, 1000 sets, so 2500 sets turn the ring more than twice.
    TWaveStore Store(TWaveStore::LeastLimit);
    AddSets(Store, 2500, 3);
    ASSERT_EQ(Store.Size(), 1000u);
    EXPECT_EQ(Store.Counts().Dropped, 1500u);
    EXPECT_EQ(Store.Counts().Sets, 2500u);
    // The oldest, a middle and the newest set kept. Index 0 is the oldest still there, while
    // Number goes on counting the dropped ones: Number(0) is 1500, and at 1 ms a set its time is
    // 1.5 s.
    for (const size_t Index : {size_t{0}, size_t{499}, size_t{999}}) {
        EXPECT_EQ(Store.Value(0, Index), static_cast<double>(1500 + Index));
        EXPECT_EQ(Store.Value(2, Index), static_cast<double>(1500 + Index) + 1.0);
        EXPECT_EQ(Store.Number(Index), 1500 + Index);
        EXPECT_DOUBLE_EQ(Store.Seconds(Index), (1500.0 + static_cast<double>(Index)) / 1000);
    }
    // Lowering the bound keeps the newest; raising it keeps what is there.
    Store.SetLimit(5); // clamped to LeastLimit: no change
    EXPECT_EQ(Store.Size(), 1000u);
    Store.SetLimit(2000);
    // The ten new sets go behind the 1000 kept, so 2499 stays at index 999, and the last new one,
    // valued 9 since AddSets starts over, is at 1009.
    AddSets(Store, 10, 3);
    EXPECT_EQ(Store.Size(), 1010u);
    EXPECT_EQ(Store.Value(0, 999), 2499);
    EXPECT_EQ(Store.Value(0, 1009), 9);
}

TEST(WaveStore, ChannelsBeyondTheMostAreCountedAndLateChannelsStartEmpty) {
    TWaveStore Store;
    // 40 values for 32 channels: the last 8 are counted as extra and the rest of the set is kept.
    std::vector<double> Wide(40, 1.0);
    const double One = 5;
    Store.Add(0, &One, 1);
    Store.Add(1, Wide.data(), Wide.size());
    EXPECT_EQ(Store.Channels(), TWaveStore::MostChannels);
    EXPECT_EQ(Store.Counts().Extra, 8u);
    EXPECT_TRUE(std::isnan(Store.Value(31, 0)));
    EXPECT_EQ(Store.Value(31, 1), 1.0);
    Store.Add(2, &One, 1);
    // Newest looks at the newest set alone. Channel 1 had a value in the set before, but that
    // isn't brought forward.
    EXPECT_TRUE(std::isnan(Store.Newest(1)));
}

TEST(WaveReduce, OneSpikeAmongAMillionIsDrawn) {
    // Room for each set added, so the spike can't be dropped before the draw.
    TWaveStore Store(1'000'000);
    const size_t Spike = 612'345;
    for (size_t Index = 0; Index < 1'000'000; ++Index) {
        const double Value = Index == Spike ? 1000.0 : std::sin(static_cast<double>(Index) * 1e-3);
        Store.Add(static_cast<int64_t>(Index) * 1000, &Value, 1);
    }
    for (const TWaveAxis Axis : {TWaveAxis::Seconds, TWaveAxis::Number}) {
        std::vector<TWavePoint> Points;
        const double X0 = WaveX(Store, Axis, 0);
        const double X1 = WaveX(Store, Axis, Store.Size() - 1);
        ReduceMinMax(Store, 0, Axis, X0, X1, 800, Points);
        // A column gives at most its least and its greatest value; the 2 more are the sets just
        // outside the span, one on each side.
        EXPECT_LE(Points.size(), 2u * 800 + 2);
        size_t Spikes = 0;
        for (const TWavePoint& Point : Points)
            Spikes += Point.Y == 1000.0 ? 1 : 0;
        // Exactly one: the spike must neither be lost nor be given twice.
        EXPECT_EQ(Spikes, 1u);
        // Every column's extremes are among the points: the smallest and largest overall too.
        double Least = INFINITY;
        for (const TWavePoint& Point : Points)
            Least = std::min(Least, Point.Y);
        // Neighbouring sets are 0.001 rad apart, so some set lies close enough to a trough of the
        // sine to come within 1e-6 of -1.
        EXPECT_NEAR(Least, -1.0, 1e-6);
        // A column's two extremes must come in the order of their places, not least first, or the
        // curve would run backwards. Equal X is allowed.
        for (size_t Index = 1; Index < Points.size(); ++Index)
            EXPECT_LE(Points[Index - 1].X, Points[Index].X);
    }
}

TEST(WaveReduce, ASpanKeepsOneSetOnEachSideAndSkipsMissingValues) {
    TWaveStore Store;
    AddSets(Store, 100, 1); // X in seconds: 0.000 .. 0.099
    std::vector<TWavePoint> Points;
    // Sets 10 to 20 are 11, and with 9 and 21 outside the span 13. There are more columns than
    // sets, so none is merged away.
    ReduceMinMax(Store, 0, TWaveAxis::Number, 10, 20, 100, Points);
    ASSERT_FALSE(Points.empty());
    EXPECT_EQ(Points.front().X, 9);
    EXPECT_EQ(Points.back().X, 21);
    EXPECT_EQ(Points.size(), 13u);
    const double Gap = NAN;
    // At 0.2 s this set lies inside the span drawn next. A missing value gives no point at all,
    // unlike a break between streams, which gives a NaN point.
    Store.Add(200'000'000, &Gap, 1);
    ReduceMinMax(Store, 0, TWaveAxis::Seconds, 0, 1, 10, Points);
    for (const TWavePoint& Point : Points)
        EXPECT_FALSE(std::isnan(Point.Y));
}

namespace {

// Undoes the quoting of one line. For "a,""b""" the first quote opens the field, the comma inside
// is kept, each doubled quote gives one, and the last quote closes: a,"b". A comma at the line's
// end leaves an empty last field.
std::vector<std::string> SplitCsvLine(const std::string& Line) {
    std::vector<std::string> Fields(1);
    bool Quoted = false;
    for (size_t At = 0; At < Line.size(); ++At) {
        const char C = Line[At];
        // Tested before the single quote, which would otherwise end the field at the first half of
        // a doubled one.
        if (Quoted && C == '"' && At + 1 < Line.size() && Line[At + 1] == '"')
            Fields.back() += '"', ++At;
        else if (C == '"')
            Quoted = !Quoted;
        else if (C == ',' && !Quoted)
            Fields.emplace_back();
        else
            Fields.back() += C;
    }
    return Fields;
}

} // namespace

TEST(WaveCsv, WrittenAndReadBackGivesTheSameNumbers) {
    TWaveStore Store;
    Store.SetName(0, "温度");
    Store.SetName(1, "a,\"b\"");
    // Values that a fixed number of digits would spoil: a third, a negative zero, very large and
    // very small ones, down to the least double above zero.
    const double Values[][2] = {{0.1, -1e-300},
                                {1.0 / 3, 123456789.123456789},
                                {-0.0, 1e200},
                                {5e-324, 2.2250738585072014e-308},
                                {3.14159, 42}};
    for (size_t Index = 0; Index < 5; ++Index)
        Store.Add(static_cast<int64_t>(Index) * 1'234'567 + 10, Values[Index], 2);
    const double Single = 7.25;
    // A set of one value leaves channel 1 missing, for the empty field checked below.
    Store.Add(10'000'000'010, &Single, 1);

    std::stringstream Out;
    WriteWaveCsv(Store, Out);
    std::string Line;
    ASSERT_TRUE(std::getline(Out, Line));
    EXPECT_EQ(SplitCsvLine(Line), (std::vector<std::string>{"时间(s)", "温度", "a,\"b\""}));
    for (size_t Index = 0; Index < Store.Size(); ++Index) {
        ASSERT_TRUE(std::getline(Out, Line));
        const auto Fields = SplitCsvLine(Line);
        ASSERT_EQ(Fields.size(), 3u);
        EXPECT_NEAR(std::stod(Fields[0]), Store.Seconds(Index), 0.0005);
        // The point and three digits. Without a point, find gives npos and the check fails.
        EXPECT_EQ(Fields[0].size() - Fields[0].find('.'), 4u) << "milliseconds";
        for (size_t Channel = 0; Channel < 2; ++Channel) {
            const double Kept = Store.Value(Channel, Index);
            if (std::isnan(Kept)) {
                EXPECT_TRUE(Fields[Channel + 1].empty());
                continue;
            }
            double Read = 0;
            const std::string& Field = Fields[Channel + 1];
            std::from_chars(Field.data(), Field.data() + Field.size(), Read);
            // By bits, since == would take 0 for -0.0.
            EXPECT_EQ(std::memcmp(&Read, &Kept, sizeof Read), 0) << Field;
        }
    }
    EXPECT_FALSE(std::getline(Out, Line));
}

// float32 values (binary float) are written in float's shortest form.
TEST(WaveCsv, Float32ValuesInTheirShortestForm) {
    TWaveStore Store;
    // Widened to double, 0.1f is about 0.10000000149, and that is what double's shortest form
    // would show; as a float it is again 0.1.
    Store.SetSingleValues(true);
    const double Values[] = {static_cast<double>(0.1f), static_cast<double>(-3.4028235e38f),
                             static_cast<double>(1e-45f)};
    Store.Add(0, Values, 3);
    std::stringstream Out;
    WriteWaveCsv(Store, Out);
    std::string Line;
    std::getline(Out, Line);
    // The second read replaces the header with the row of values.
    std::getline(Out, Line);
    EXPECT_EQ(Line, "0.000,0.1,-3.4028235e+38,1e-45");
}

// The pyramid gives each span's extremes and their places exactly as a scan of every value
// would, while the ring drops sets, the bound changes and values are missing.
TEST(WaveStore, ExtremesOfAnySpanAsAScanFindsThem) {
    TWaveStore Store(TWaveStore::LeastLimit * 50);
    uint64_t State = 12345;
    const auto Next = [&] {
        State = State * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat after few steps.
        return State >> 33;
    };
    const auto Check = [&](const char* When) {
        SCOPED_TRACE(When);
        for (int Try = 0; Try < 300; ++Try) {
            size_t From = Next() % Store.Size();
            // The span is half open and holds at least one set. A third of the tries run to the
            // newest set, where the latest additions are.
            size_t To = Try % 3 == 0 ? Store.Size() : From + 1 + Next() % (Store.Size() - From);
            const auto Found = Store.Extremes(0, From, To);
            double Min = INFINITY, Max = -INFINITY;
            size_t MinAt = 0, MaxAt = 0;
            for (size_t Index = From; Index < To; ++Index) {
                const double Value = Store.Value(0, Index);
                // Strictly less, so of equal values the first place counts, as Extremes must
                // report it. Comparisons with NaN are false, which passes over missing values.
                if (Value < Min)
                    Min = Value, MinAt = Index;
                if (Value > Max)
                    Max = Value, MaxAt = Index;
            }
            ASSERT_EQ(Found.Min, Min) << From << ".." << To;
            ASSERT_EQ(Found.Max, Max) << From << ".." << To;
            // In a span of missing values alone, Min stays above Max and there is no place to
            // compare.
            if (Min <= Max) {
                ASSERT_EQ(Found.MinAt, MinAt) << From << ".." << To;
                ASSERT_EQ(Found.MaxAt, MaxAt) << From << ".." << To;
            }
        }
    };
    const auto AddSome = [&](size_t Count) {
        for (size_t Index = 0; Index < Count; ++Index) {
            // Few distinct values, so that ties are common; now and then none.
            const double Value = Next() % 17 == 0 ? NAN : static_cast<double>(Next() % 50);
            Store.Add(static_cast<int64_t>(Store.Counts().Sets), &Value, 1);
        }
    };
    AddSome(30'000);
    Check("growing");
    // 130,000 sets in all against a bound of 50,000, so old places have been written over.
    AddSome(100'000);
    Check("the ring full and turned");
    Store.SetLimit(7'777);
    Check("a lower bound");
    AddSome(5'000);
    Check("after the lower bound");
    // Negating turns the least values into the greatest, so extremes worked out before the change
    // would be wrong.
    Store.MapValues([](double Value) { return -Value; });
    Check("values read again");
}

// A draw of the whole record reads a few values per column, not every kept one.
TEST(WaveReduce, ADrawOfAnySpanReadsFewValues) {
    TWaveStore Store(TWaveStore::MostLimit);
    for (size_t Index = 0; Index < 3'000'000; ++Index) {
        const double Value = std::sin(static_cast<double>(Index) * 1e-4);
        Store.Add(static_cast<int64_t>(Index) * 1000, &Value, 1);
    }
    std::vector<TWavePoint> Points;
    for (const double Fraction : {1.0, 0.37, 0.01}) {
        // Reads keeps adding up, so each draw is measured by the difference.
        const uint64_t Before = Store.Reads();
        ReduceMinMax(Store, 0, TWaveAxis::Number, 0, 3e6 * Fraction, 1000, Points);
        // About 40 reads per column; a scan of the whole record would take 3,000,000.
        EXPECT_LE(Store.Reads() - Before, 40'000u) << "a span of " << Fraction;
        // Keeps a draw that gives next to nothing from passing on its few reads.
        EXPECT_GE(Points.size(), 1000u);
    }
}
