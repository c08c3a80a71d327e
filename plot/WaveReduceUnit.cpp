#include "WaveReduceUnit.h"

#include <algorithm>
#include <cmath>

double WaveX(const TWaveStore& Store, TWaveAxis Axis, size_t Index) {
    return Axis == TWaveAxis::Seconds ? Store.Seconds(Index)
                                      : static_cast<double>(Store.Number(Index));
}

namespace {

// As FirstSetFrom, among the sets from Low on.
size_t FirstSetFrom(const TWaveStore& Store, TWaveAxis Axis, double X, size_t Low) {
    // Sets before Low lie below X and sets from High on do not; the loop narrows the gap until
    // both meet. The caller must know that the answer is not before the given Low.
    size_t High = Store.Size();
    while (Low < High) {
        const size_t Middle = Low + (High - Low) / 2;
        if (WaveX(Store, Axis, Middle) < X)
            Low = Middle + 1;
        else
            High = Middle;
    }
    return Low;
}

// Adds the points in rising index order; a break of the curves between the point before and this
// one becomes a NaN point, which the plot draws as a gap.
class TPointAdder {
public:
    TPointAdder(const TWaveStore& Store, size_t Channel, TWaveAxis Axis,
                std::vector<TWavePoint>& Points)
        : FStore(Store), FChannel(Channel), FAxis(Axis), FPoints(Points) {}
    void Add(size_t Index) {
        const double Value = FStore.Value(FChannel, Index);
        if (std::isnan(Value))
            return;
        if (FAny) {
            const size_t Break = FStore.NextBreak(FLast);
            if (Break <= Index)
                FPoints.push_back({WaveX(FStore, FAxis, Break), NAN});
        }
        FPoints.push_back({WaveX(FStore, FAxis, Index), Value});
        FAny = true;
        FLast = Index;
    }

private:
    const TWaveStore& FStore;
    size_t FChannel;
    TWaveAxis FAxis;
    std::vector<TWavePoint>& FPoints;
    bool FAny = false;
    size_t FLast = 0;
};

} // namespace

namespace {

// Moves each edge between two columns of many sets back to the start of a block of the
// pyramid, by at most an eighth of the smaller column: a column then reads whole blocks only.
// Each set is still in one column, and the edges still rise.
void AlignColumns(const TWaveStore& Store, std::vector<size_t>& Ends) {
    for (size_t Edge = 1; Edge + 1 < Ends.size(); ++Edge) {
        const size_t Fewest = std::min(Ends[Edge] - Ends[Edge - 1], Ends[Edge + 1] - Ends[Edge]);
        uint64_t Block = 0;
        for (int Level = 1; Level <= TWaveSummary::Levels; ++Level)
            if (TWaveSummary::BlockSize(Level) * 8 <= Fewest)
                Block = TWaveSummary::BlockSize(Level);
        if (Block == 0)
            continue;
        const uint64_t Number = Store.Number(Ends[Edge]);
        Ends[Edge] -= static_cast<size_t>(Number % Block);
    }
}

} // namespace

size_t FirstSetFrom(const TWaveStore& Store, TWaveAxis Axis, double X) {
    return FirstSetFrom(Store, Axis, X, 0);
}

void FindWaveColumns(const TWaveStore& Store, TWaveAxis Axis, double X0, double X1, int Columns,
                     TWaveColumns& Found) {
    Found.Ends.clear();
    if (Store.Empty() || !(X0 < X1) || Columns <= 0)
        return;
    const double Width = (X1 - X0) / Columns;
    size_t From = FirstSetFrom(Store, Axis, X0, 0);
    Found.Ends.push_back(From);
    for (int Column = 1; Column <= Columns; ++Column) {
        const double End = Column == Columns ? std::nextafter(X1, INFINITY) : X0 + Width * Column;
        From = FirstSetFrom(Store, Axis, End, From);
        Found.Ends.push_back(From);
    }
    AlignColumns(Store, Found.Ends);
}

void ReduceMinMax(const TWaveStore& Store, size_t Channel, TWaveAxis Axis,
                  const TWaveColumns& Columns, std::vector<TWavePoint>& Points) {
    Points.clear();
    if (Channel >= Store.Channels() || Columns.Ends.empty())
        return;
    TPointAdder Adder(Store, Channel, Axis, Points);
    const size_t Begin = Columns.Ends.front();
    if (Begin > 0)
        Adder.Add(Begin - 1);
    for (size_t Column = 0; Column + 1 < Columns.Ends.size(); ++Column) {
        const size_t From = Columns.Ends[Column];
        const size_t To = Columns.Ends[Column + 1];
        if (To <= From)
            continue;
        const TWaveStore::TExtremes Extreme = Store.Extremes(Channel, From, To);
        if (Extreme.Min > Extreme.Max)
            continue; // only NaN here
        const size_t First = std::min(Extreme.MinAt, Extreme.MaxAt);
        const size_t Second = std::max(Extreme.MinAt, Extreme.MaxAt);
        Adder.Add(First);
        if (Second != First)
            Adder.Add(Second);
    }
    if (Columns.Ends.back() < Store.Size())
        Adder.Add(Columns.Ends.back());
}

void ReduceMinMax(const TWaveStore& Store, size_t Channel, TWaveAxis Axis, double X0, double X1,
                  int Columns, std::vector<TWavePoint>& Points) {
    TWaveColumns Found;
    FindWaveColumns(Store, Axis, X0, X1, Columns, Found);
    ReduceMinMax(Store, Channel, Axis, Found, Points);
}
