#pragma once
// The table of the traffic window over the record's ring of rows: a row's texts are made only
// when the view asks for them (when it is painted), and new or dropped rows reach the view in
// one batch a frame (Sync). With a filter, the model keeps the numbers of the matching rows.
// The received frame still taking bytes shows after them as an open row, "…" for its interval:
// a copy of it, taken at most four times a second.

#include "FrameRingUnit.h"
#include "TrafficRecorderUnit.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <optional>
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
    // The open row is brought up to date at most this often.
    static constexpr int64_t OpenRowEveryNs = 250'000'000;

    explicit TTrafficModel(TTrafficRecorder& Recorder, QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Brings the rows up to the record: rows the ring dropped go, rows it gained come (unless
    // Hold, which keeps the shown rows as they are apart from dropped ones), and the open row
    // follows the frame being received, if its last copy is OpenRowEveryNs old at NowMonoNs
    // (-1: now). Returns whether rows came.
    bool Sync(bool Hold = false, int64_t NowMonoNs = -1);
    // The language changed: the headings and the rows' words are shown anew.
    void Retranslate();
    // A row's text (UTF-8, as the log writes it) in the interface's language: the record's own
    // words translated, names, numbers and system texts as they are.
    static QString ShownText(const std::string& Utf8);
    // When the open row may next change; none while no open row is to show.
    std::optional<int64_t> OpenRowDue() const;
    bool IsOpenRow(int Row) const { return FOpenShown && Row == KeptRows(); }
    TTrafficFilter Filter() const { return FFilter; }
    void SetFilter(TTrafficFilter Filter);
    // The record's rows went (清空).
    void Reset();

    // The frame of a shown row; null when the ring has dropped it since the last Sync (a view
    // may paint such a row, or the user select it, until the next Sync takes it away).
    const TTrafficFrame* Frame(int Row) const;
    // The ring's number of a shown row; NoSerial for the open row.
    static constexpr uint64_t NoSerial = UINT64_MAX;
    uint64_t Serial(int Row) const;
    // The shown row of a row number of the ring; -1 when it is not shown.
    int RowOfSerial(uint64_t Serial) const;

    // Find: hex bytes ("01 03") when the text reads as such, else the text in code page 936.
    void SetFindText(const QString& Text);
    bool Matches(int Row) const;
    // The next matching row after From (or before it when Backwards), wrapping; -1 for none.
    int FindNext(int From, bool Backwards) const;

private:
    int KeptRows() const; // the shown rows of the ring, without the open row
    bool Passes(const TTrafficFrame& Frame) const;
    bool SyncKept(bool Hold);
    bool ShowsOpenRow() const;
    void SyncOpenRow(int64_t NowMonoNs);
    void ForgetOpenRow();
    QVariant Display(const TTrafficFrame& Frame, int Column) const;

    TTrafficRecorder& FRecorder;
    TTrafficFilter FFilter = TTrafficFilter::All;
    // Without a filter the shown rows are the ring's serials FFirst..FEnd-1; with one, FSerials.
    uint64_t FFirst = 0;
    uint64_t FEnd = 0;
    std::vector<uint64_t> FSerials;
    std::string FFindBytes; // empty: no find
    bool FOpenShown = false;
    TTrafficFrame FOpenRow;      // the open row's copy of the frame being received
    int64_t FOpenCopiedNs = -1;  // when it was taken; -1: not since the last reset
    uint64_t FOpenCopiedEnd = 0; // the ring's end then: a row kept since ended its frame
};
