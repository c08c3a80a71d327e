#pragma once
// What a view draws of a channel: within an X span cut into pixel columns, the smallest and the
// largest value of each column, in the order they came, so that ten million kept values draw
// as fast as a few thousand and a single spike among them still shows. One set on each side
// of the span is added, so that the curve runs to the edges.

#include "WaveStoreUnit.h"

#include <vector>

struct TWavePoint {
    double X = 0;
    double Y = 0;
};

enum class TWaveAxis { Seconds, Number };

// The X of set Index: seconds since the first set, or its number.
double WaveX(const TWaveStore& Store, TWaveAxis Axis, size_t Index);
// The first set whose X is at least X (Store.Size() for none); X rises with the index.
size_t FirstSetFrom(const TWaveStore& Store, TWaveAxis Axis, double X);

// The sets of each pixel column between X0 and X1 (X0 < X1, Columns > 0): column C holds the
// sets Ends[C]..Ends[C + 1]-1. The same for every channel, so a view finds them once a draw.
struct TWaveColumns {
    std::vector<size_t> Ends; // Columns + 1 entries; empty when nothing lies in the span
};
void FindWaveColumns(const TWaveStore& Store, TWaveAxis Axis, double X0, double X1, int Columns,
                     TWaveColumns& Found);

// Fills Points (emptied first) with at most two points per column of Channel, NaN values left
// out, plus the set on each side; a NaN point where the curves break between two of them.
void ReduceMinMax(const TWaveStore& Store, size_t Channel, TWaveAxis Axis,
                  const TWaveColumns& Columns, std::vector<TWavePoint>& Points);
// The same for the columns between X0 and X1 (X0 < X1, Columns > 0).
void ReduceMinMax(const TWaveStore& Store, size_t Channel, TWaveAxis Axis, double X0, double X1,
                  int Columns, std::vector<TWavePoint>& Points);
