#pragma once
// The table of the traffic window over the record's ring of rows: a row's texts are made only
// when the view asks for them (when it is painted), and new or dropped rows reach the view in
// one batch a frame (Sync). With a filter, the model keeps the numbers of the matching rows.

#include "FrameRingUnit.h"
#include "TrafficRecorderUnit.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

enum class TTrafficFilter : uint8_t { All, Received, Sent, CrcError };

class TTrafficModel : public QAbstractTableModel {
public:
    enum TColumn {
        ColTime,
        ColInterval,
        ColDirection,
        ColLength,
        ColHex,
        ColText,
        ColNote,
        ColumnCount
    };
    // A cell shows at most this many bytes of its row; the tooltip and the detail line the rest.
    // (64 bytes are 191 characters of hex: more than the widest cell shows.)
    static constexpr size_t ShownBytes = 64;

    explicit TTrafficModel(TTrafficRecorder& Recorder, QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Brings the rows up to the record: rows the ring dropped go, rows it gained come (unless
    // Hold, which keeps the shown rows as they are apart from dropped ones). Returns whether
    // rows came.
    bool Sync(bool Hold = false);
    TTrafficFilter Filter() const { return FFilter; }
    void SetFilter(TTrafficFilter Filter);
    // The record's rows went (清空).
    void Reset();

    // The frame of a shown row; null when the ring has dropped it since the last Sync (a view
    // may paint such a row, or the user select it, until the next Sync takes it away).
    const TTrafficFrame* Frame(int Row) const;
    uint64_t Serial(int Row) const;
    // The shown row of a row number of the ring; -1 when it is not shown.
    int RowOfSerial(uint64_t Serial) const;

    // Find: hex bytes ("01 03") when the text reads as such, else the text in code page 936.
    void SetFindText(const QString& Text);
    bool Matches(int Row) const;
    // The next matching row after From (or before it when Backwards), wrapping; -1 for none.
    int FindNext(int From, bool Backwards) const;

private:
    bool Passes(const TTrafficFrame& Frame) const;
    QVariant Display(const TTrafficFrame& Frame, int Column) const;

    TTrafficRecorder& FRecorder;
    TTrafficFilter FFilter = TTrafficFilter::All;
    // Without a filter the shown rows are the ring's serials FFirst..FEnd-1; with one, FSerials.
    uint64_t FFirst = 0;
    uint64_t FEnd = 0;
    std::vector<uint64_t> FSerials;
    std::string FFindBytes; // empty: no find
};
