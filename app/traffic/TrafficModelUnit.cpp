/*
 * Turns the ring of recorded frames into table rows, known by their serials and not copied, apart
 * from the open row. Sync first moves the kept rows to the ring's present range and then sets the
 * open row below them; between two calls the view reads cells through data, which finds the frame
 * by its serial and makes the text anew. FFirst, FEnd and FSerials say which serials are shown, so
 * row counts and lookups both rest on them. A change in the number of rows must lie between Qt's
 * begin and end calls, with the fields already changed when the end call is made.
 */
#include "TrafficModelUnit.h"

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "ModbusCheckUnit.h"
#include "TrafficTextUnit.h"

#include "LanguageUnit.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>

namespace {

// Indexed by column number, so the order must be that of TColumn.
const char* const Headings[] = {
    QT_TRANSLATE_NOOP("TTrafficModel", "时间"),     QT_TRANSLATE_NOOP("TTrafficModel", "间隔(ms)"),
    QT_TRANSLATE_NOOP("TTrafficModel", "方向"),     QT_TRANSLATE_NOOP("TTrafficModel", "长度"),
    QT_TRANSLATE_NOOP("TTrafficModel", "十六进制"), QT_TRANSLATE_NOOP("TTrafficModel", "字符"),
    QT_TRANSLATE_NOOP("TTrafficModel", "说明")};

// The record's own words in its rows, the longer before those they hold. The log and the
// clipboard keep them as written; only the table shows them translated.
const char* const RowWords[] = {
    QT_TRANSLATE_NOOP("TTrafficModel", "记录文件已被移走，新文件从此行开始"),
    QT_TRANSLATE_NOOP("TTrafficModel", "CRC错误，应为"),
    QT_TRANSLATE_NOOP("TTrafficModel", "CRC正确"),
    QT_TRANSLATE_NOOP("TTrafficModel", "打开串口失败"),
    QT_TRANSLATE_NOOP("TTrafficModel", "打开串口出错"),
    QT_TRANSLATE_NOOP("TTrafficModel", "串口已打开"),
    QT_TRANSLATE_NOOP("TTrafficModel", "串口已关闭"),
    QT_TRANSLATE_NOOP("TTrafficModel", "串口已断开"),
    QT_TRANSLATE_NOOP("TTrafficModel", "串口已恢复"),
    QT_TRANSLATE_NOOP("TTrafficModel", "发送失败："),
    QT_TRANSLATE_NOOP("TTrafficModel", "续上行"),
    QT_TRANSLATE_NOOP("TTrafficModel", "帧过短"),
    QT_TRANSLATE_NOOP("TTrafficModel", "波特率"),
    QT_TRANSLATE_NOOP("TTrafficModel", "校验位"),
    QT_TRANSLATE_NOOP("TTrafficModel", "数据位"),
    QT_TRANSLATE_NOOP("TTrafficModel", "停止位"),
    QT_TRANSLATE_NOOP("TTrafficModel", "地址"),
    QT_TRANSLATE_NOOP("TTrafficModel", "功能"),
    QT_TRANSLATE_NOOP("TTrafficModel", "异常"),
    QT_TRANSLATE_NOOP("TTrafficModel", "收"),
    QT_TRANSLATE_NOOP("TTrafficModel", "发"),
};

// Takes the text as it is, without translating; ShownText is for texts that hold the record's own
// words.
QString Shown(const std::string& Utf8) {
    return QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size()));
}

// Hex bytes as the find box takes them: pairs of hex digits, blanks between or not.
bool ReadsAsHex(const QString& Text) {
    // Digits must come in whole pairs: "0103" and "01 03" read as hex, "123" and "1 03" do not. A
    // word such as "face" also passes and is sought as the bytes FA CE.
    static const QRegularExpression Hex(QStringLiteral("^\\s*([0-9A-Fa-f]{2}\\s*)+$"));
    return Hex.match(Text).hasMatch();
}

} // namespace

TTrafficModel::TTrafficModel(TTrafficRecorder& Recorder, QObject* Parent)
    : QAbstractTableModel(Parent), FRecorder(Recorder) {
    // An empty range at the ring's start: rows the ring already holds come with the first Sync.
    FFirst = FEnd = Recorder.Ring().FirstSerial();
}

// Also the row number of the open row, which stands right after the kept ones; it is the same
// whether the open row is shown or not.
int TTrafficModel::KeptRows() const {
    return static_cast<int>(FFilter == TTrafficFilter::All ? FEnd - FFirst : FSerials.size());
}

int TTrafficModel::rowCount(const QModelIndex& Parent) const {
    if (Parent.isValid())
        return 0;
    return KeptRows() + (FOpenShown ? 1 : 0);
}

int TTrafficModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

// Row must be a shown row, as it isn't checked against the range. The open row is sorted out first
// because its number lies one past the end of FSerials.
uint64_t TTrafficModel::Serial(int Row) const {
    if (IsOpenRow(Row))
        return NoSerial;
    return FFilter == TTrafficFilter::All ? FFirst + static_cast<uint64_t>(Row)
                                          : FSerials[static_cast<size_t>(Row)];
}

// For the open row the pointer leads to FOpenRow, which the next Sync may overwrite or empty, so
// it should not be held across one.
const TTrafficFrame* TTrafficModel::Frame(int Row) const {
    if (IsOpenRow(Row))
        return &FOpenRow;
    const TFrameRing& Ring = FRecorder.Ring();
    const uint64_t Number = Serial(Row);
    return Number >= Ring.FirstSerial() && Number < Ring.EndSerial() ? &Ring.AtSerial(Number)
                                                                     : nullptr;
}

int TTrafficModel::RowOfSerial(uint64_t Serial) const {
    if (FFilter == TTrafficFilter::All)
        return Serial >= FFirst && Serial < FEnd ? static_cast<int>(Serial - FFirst) : -1;
    // FSerials is ascending, since rows are appended in ring order. With 5, 9, 12 kept, serial 9
    // gives row 1, while 10 lands on 12 and gives -1.
    const auto Found = std::lower_bound(FSerials.begin(), FSerials.end(), Serial);
    return Found != FSerials.end() && *Found == Serial ? static_cast<int>(Found - FSerials.begin())
                                                       : -1;
}

QVariant TTrafficModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    // A row dropped by the ring since the last Sync is painted blank until that row is taken away.
    const TTrafficFrame* Kept = Frame(Index.row());
    if (Kept == nullptr)
        return {};
    const TTrafficFrame& Row = *Kept;
    switch (Role) {
    case Qt::DisplayRole:
        if (Index.column() == ColInterval && IsOpenRow(Index.row()))
            return QStringLiteral("…"); // still taking bytes
        return Display(Row, Index.column());
    case Qt::ToolTipRole:
        if (Index.column() == ColHex || Index.column() == ColText || Index.column() == ColNote)
            return ShownText(LogLine(Row, FRecorder.Modbus()));
        return {};
    case Qt::TextAlignmentRole:
        if (Index.column() == ColInterval || Index.column() == ColLength)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (Row.Direction == TTrafficDirection::Received)
            return QBrush(QColor(0x00, 0x50, 0xA0));
        if (Row.Direction == TTrafficDirection::Sent)
            return QBrush(QColor(0x00, 0x70, 0x20));
        return QBrush(QColor(0x60, 0x60, 0x60));
    case Qt::BackgroundRole:
        // Tested on each request, so a new find text needs no list of matches, just a repaint.
        if (Matches(Index.row()))
            return QBrush(QColor(0xFF, 0xE0, 0x70));
        return {};
    default:
        return {};
    }
}

// Events have no length, hex or characters, so those cells stay empty. The direction and the note
// go through ShownText because they may hold words to translate.
QVariant TTrafficModel::Display(const TTrafficFrame& Row, int Column) const {
    const bool Event = Row.Direction == TTrafficDirection::Event;
    switch (Column) {
    case ColTime:
        return Shown(ClockText(Row.StartRealNs));
    case ColInterval:
        return Shown(IntervalText(Row.GapBeforeNs));
    case ColDirection:
        return ShownText(DirectionText(Row.Direction));
    case ColLength:
        // The full length, even where the hex and text cells stop at ShownBytes: a frame of 300
        // bytes shows 300 here and at most 64 bytes beside it.
        return Event ? QVariant() : QVariant(static_cast<qulonglong>(Row.Bytes.size()));
    case ColHex:
        return Event ? QVariant() : Shown(HexText(Row.Bytes, ShownBytes));
    case ColText:
        return Event ? QVariant() : Shown(CharText(Row.Bytes, ShownBytes));
    case ColNote:
        return ShownText(NoteText(Row, FRecorder.Modbus()));
    default:
        return {};
    }
}

QVariant TTrafficModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 &&
        Section < static_cast<int>(std::size(Headings)))
        return QCoreApplication::translate("TTrafficModel", Headings[Section]);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

// No text is stored in the model, so telling the view that everything changed is enough. Call it
// once the new language is in force, as the view then asks for the texts again.
void TTrafficModel::Retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QString TTrafficModel::ShownText(const std::string& Utf8) {
    QString Text = Shown(Utf8);
    if (CurrentLanguage() == TLanguage::Chinese)
        return Text; // the words as written
    // Each word is replaced wherever it stands, which is why the order of RowWords matters: were
    // "发" replaced first, "发送失败：" would no longer be found.
    for (const char* Word : RowWords) {
        const QString Source = QString::fromUtf8(Word);
        if (Text.contains(Source))
            Text.replace(Source, QCoreApplication::translate("TTrafficModel", Word));
    }
    return Text;
}

// Asked once for a kept row when it comes, and again for the rows at hand when the filter changes.
// The open row isn't asked; ShowsOpenRow decides on it by the filter alone.
bool TTrafficModel::Passes(const TTrafficFrame& Row) const {
    switch (FFilter) {
    case TTrafficFilter::All:
        return true;
    case TTrafficFilter::Received:
        return Row.Direction == TTrafficDirection::Received;
    case TTrafficFilter::Sent:
        return Row.Direction == TTrafficDirection::Sent;
    case TTrafficFilter::CrcError:
        return Row.Direction != TTrafficDirection::Event && !Row.Continued &&
               ModbusVerdict(Row.Bytes) == TModbusVerdict::CrcWrong;
    }
    return true;
}

bool TTrafficModel::Sync(bool Hold, int64_t NowMonoNs) {
    // Kept rows go first: a frame that has just ended gets its lasting row before its open copy is
    // removed. With Hold the open row stays as it is, even if its frame has ended. An open row
    // that comes does not count in the result.
    const bool Came = SyncKept(Hold);
    if (!Hold)
        SyncOpenRow(NowMonoNs < 0 ? TCommTime::MonoNow() : NowMonoNs);
    return Came;
}

bool TTrafficModel::ShowsOpenRow() const {
    const TTrafficFrame* Open = FRecorder.OpenFrame();
    return Open != nullptr &&
           (FFilter == TTrafficFilter::All || FFilter == TTrafficFilter::Received);
}

std::optional<int64_t> TTrafficModel::OpenRowDue() const {
    if (!ShowsOpenRow())
        return std::nullopt;
    // 0 means at once, as no copy was taken since the last reset. A copy taken at 1,000,000,000 ns
    // is due again at 1,250,000,000.
    return FOpenCopiedNs < 0 ? 0 : FOpenCopiedNs + OpenRowEveryNs;
}

// The open row goes as soon as its frame has ended: any row kept since its copy ended it. It
// comes, or takes the frame's new bytes, at most every OpenRowEveryNs.
void TTrafficModel::SyncOpenRow(int64_t NowMonoNs) {
    // The ring's end moves when a row is kept, so an end other than the one noted with the copy
    // means that the copy is out of date.
    const bool Ended = FOpenShown && FRecorder.Ring().EndSerial() != FOpenCopiedEnd;
    if (FOpenShown && (Ended || !ShowsOpenRow())) {
        beginRemoveRows({}, KeptRows(), KeptRows());
        // Cleared before endRemoveRows, so that rowCount is already right when the view hears of
        // it.
        FOpenShown = false;
        endRemoveRows();
        FOpenRow = TTrafficFrame{};
    }
    // The delay runs from the last copy, even if that was of another frame: copied at 1.00 s and
    // ended at 1.05 s, the next frame's open row waits until 1.25 s.
    if (!ShowsOpenRow() || (FOpenCopiedNs >= 0 && NowMonoNs - FOpenCopiedNs < OpenRowEveryNs))
        return;
    FOpenCopiedNs = NowMonoNs;
    FOpenCopiedEnd = FRecorder.Ring().EndSerial();
    if (!FOpenShown) {
        beginInsertRows({}, KeptRows(), KeptRows());
        FOpenRow = *FRecorder.OpenFrame();
        FOpenShown = true;
        endInsertRows();
        return;
    }
    // The row is there already, so only its contents change and the selection isn't disturbed.
    FOpenRow = *FRecorder.OpenFrame();
    emit dataChanged(index(KeptRows(), 0), index(KeptRows(), ColumnCount - 1));
}

bool TTrafficModel::SyncKept(bool Hold) {
    const TFrameRing& Ring = FRecorder.Ring();
    // Rows the ring dropped leave the top, in one batch.
    if (FFilter == TTrafficFilter::All) {
        if (FFirst < Ring.FirstSerial()) {
            // Limited to the rows shown. With 10..19 shown and a ring that now starts at 13, 3
            // rows go; if it starts at 25, all 10 go and both ends then move to 25.
            const uint64_t Gone = std::min(FEnd, Ring.FirstSerial()) - FFirst;
            if (Gone > 0) {
                beginRemoveRows({}, 0, static_cast<int>(Gone) - 1);
                FFirst += Gone;
                endRemoveRows();
            }
            FFirst = std::max(FFirst, Ring.FirstSerial());
            FEnd = std::max(FEnd, FFirst);
        }
    } else {
        const auto Kept = std::lower_bound(FSerials.begin(), FSerials.end(), Ring.FirstSerial());
        if (Kept != FSerials.begin()) {
            beginRemoveRows({}, 0, static_cast<int>(Kept - FSerials.begin()) - 1);
            FSerials.erase(FSerials.begin(), Kept);
            endRemoveRows();
        }
        // Serials below the ring's start can't be read any more, so the search for new rows must
        // not begin there.
        FEnd = std::max(FEnd, Ring.FirstSerial());
    }
    // Dropped rows have left even under Hold. FEnd stays put meanwhile, so the rows held back come
    // together at the first Sync without it.
    if (Hold || FEnd >= Ring.EndSerial())
        return false;
    // New rows come before the open row.
    if (FFilter == TTrafficFilter::All) {
        // The range is worked out before FEnd moves. With 100 kept rows and 3 new ones, rows 100
        // to 102 come and an open row slides to 103.
        beginInsertRows({}, KeptRows(), KeptRows() + static_cast<int>(Ring.EndSerial() - FEnd) - 1);
        FEnd = Ring.EndSerial();
        endInsertRows();
        return true;
    }
    // Collected first, because beginInsertRows must be told how many rows come.
    std::vector<uint64_t> New;
    for (uint64_t S = FEnd; S < Ring.EndSerial(); ++S) {
        if (Passes(Ring.AtSerial(S)))
            New.push_back(S);
    }
    // Moves on even if nothing matched, so that no row is tested twice.
    FEnd = Ring.EndSerial();
    if (New.empty())
        return false;
    beginInsertRows({}, KeptRows(), KeptRows() + static_cast<int>(New.size()) - 1);
    FSerials.insert(FSerials.end(), New.begin(), New.end());
    endInsertRows();
    return true;
}

void TTrafficModel::SetFilter(TTrafficFilter Filter) {
    beginResetModel();
    FFilter = Filter;
    const TFrameRing& Ring = FRecorder.Ring();
    FSerials.clear();
    FSerials.shrink_to_fit();
    if (Filter != TTrafficFilter::All) {
        // Stops at FEnd: rows that Sync has not yet brought in, such as those held back, are left
        // for it.
        for (uint64_t S = Ring.FirstSerial(); S < FEnd && S < Ring.EndSerial(); ++S) {
            if (Passes(Ring.AtSerial(S)))
                FSerials.push_back(S);
        }
    }
    FFirst = std::max(FFirst, Ring.FirstSerial());
    ForgetOpenRow();
    endResetModel();
}

// Tells the view nothing, so it must be called within a model reset. The time of -1 lets the next
// Sync show an open row without delay.
void TTrafficModel::ForgetOpenRow() {
    FOpenShown = false;
    FOpenRow = TTrafficFrame{};
    FOpenCopiedNs = -1;
}

// Call it after the record has been emptied: rows still in the ring would come back with the next
// Sync. The filter and the find text stay.
void TTrafficModel::Reset() {
    beginResetModel();
    FFirst = FEnd = FRecorder.Ring().FirstSerial();
    FSerials.clear();
    ForgetOpenRow();
    endResetModel();
}

void TTrafficModel::SetFindText(const QString& Text) {
    if (Text.trimmed().isEmpty()) {
        FFindBytes.clear();
    } else if (ReadsAsHex(Text)) {
        // Hex goes before text, so "12" seeks the single byte 0x12 and not the two characters.
        const TBytes Bytes = HexToBytes(Text.toStdString());
        FFindBytes.assign(Bytes.begin(), Bytes.end());
    } else {
        FFindBytes = Utf8ToGbk(Text.toStdString());
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::BackgroundRole});
}

// Searches the whole frame, so the match may lie beyond the bytes its cells show. Bytes spread
// over two rows are not found.
bool TTrafficModel::Matches(int Row) const {
    if (FFindBytes.empty())
        return false;
    const TTrafficFrame* Frame = this->Frame(Row);
    if (Frame == nullptr || Frame->Direction == TTrafficDirection::Event)
        return false;
    return std::string_view(Frame->Bytes).find(FFindBytes) != std::string_view::npos;
}

int TTrafficModel::FindNext(int From, bool Backwards) const {
    const int Count = rowCount();
    if (FFindBytes.empty() || Count == 0)
        return -1;
    for (int Step = 1; Step <= Count; ++Step) {
        // The last step comes back to From itself, so a sole match is found again. Backwards, the
        // remainder can be negative and is lifted: from row 0 of 5, step 1 gives -1, then 4.
        const int Row = Backwards ? ((From - Step) % Count + Count) % Count : (From + Step) % Count;
        if (Matches(Row))
            return Row;
    }
    return -1;
}
