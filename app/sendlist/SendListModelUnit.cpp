/*
 * Holds the send list's items for a table view and supplies the delegate that edits and paints
 * them. Texts are kept in GBK, converted to QString on reading and back on writing. An edit runs
 * from the delegate's editor through setData, which checks the value, stores it and reports the
 * whole row as changed. The lock and the running row are state of the model: flags() and data()
 * derive from them what can be edited and what is highlighted, so each setter stores the new value
 * before it tells the views.
 */
#include "SendListModelUnit.h"

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "PortStateUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace {

// A tooltip shows at most this many bytes of an item.
constexpr size_t ToolTipBytes = 256;
// A cell shows at most this many bytes of its text, more than its width holds; the editor has
// the whole. The view lays a cell's text out at each paint, and a text of megabytes took a
// second each time.
constexpr size_t CellBytes = 1024;

// Indexed by column number in headerData, so the order must match the column constants. The macro
// only marks the texts; translation happens at each read, which lets Retranslate work by signals
// alone.
const char* const ColumnCaptions[SendListColumnCount] = {
    QT_TRANSLATE_NOOP("TSendListModel", "选用"),
    QT_TRANSLATE_NOOP("TSendListModel", "名称"),
    QT_TRANSLATE_NOOP("TSendListModel", "十六进制"),
    QT_TRANSLATE_NOOP("TSendListModel", "数据"),
    QT_TRANSLATE_NOOP("TSendListModel", "校验"),
    QT_TRANSLATE_NOOP("TSendListModel", "延时(ms)"),
    QT_TRANSLATE_NOOP("TSendListModel", "发送")};

// The checksums as the list's file writes them ("无", "校验和", "CRC16"), translated for the
// table only.
const char* const CheckWords[] = {QT_TRANSLATE_NOOP("TSendListModel", "无"),
                                  QT_TRANSLATE_NOOP("TSendListModel", "校验和"), "CRC16"};

QString Shown(const std::string& Gbk) {
    return QString::fromStdString(GbkToUtf8(Gbk));
}

std::string Gbk(const QString& Text) {
    return Utf8ToGbk(Text.toStdString());
}

// The head of a GBK text that a cell shows, a double-byte character kept whole, "…" where cut.
QString CellText(const std::string& Gbk) {
    if (Gbk.size() <= CellBytes)
        return Shown(Gbk);
    size_t End = 0;
    while (End < CellBytes) {
        // A byte from 0x81 up leads a two-byte character. After 1023 ASCII bytes such a character
        // would end at 1025, past the limit of 1024, so the loop stops and 1023 bytes are shown.
        // Cutting between its two bytes would garble the last character.
        const size_t Next = End + (static_cast<uint8_t>(Gbk[End]) >= 0x81 ? 2 : 1);
        if (Next > CellBytes)
            break;
        End = Next;
    }
    return Shown(Gbk.substr(0, End)) + QStringLiteral("…");
}

QString SendCaption() {
    return QCoreApplication::translate("TSendListModel", "发送");
}

// The order of the choices in the editor's box. CheckShown uses the enum's value as the index into
// CheckWords, so a new checksum needs an entry in both.
const std::vector<TSendCheck> Checks = {TSendCheck::None, TSendCheck::Sum, TSendCheck::Crc16};

QString CheckShown(TSendCheck Check) {
    return QCoreApplication::translate("TSendListModel", CheckWords[static_cast<size_t>(Check)]);
}

// A checksum chosen in the table's editor, in the language shown or as the file writes it.
bool CheckFromShown(const QString& Caption, TSendCheck& Check) {
    // The shown captions are tried first, as the editor's box hands back one of them; the file's
    // wording is the fallback.
    for (TSendCheck Each : Checks)
        if (Caption == CheckShown(Each)) {
            Check = Each;
            return true;
        }
    return SendCheckFromCaption(Gbk(Caption), Check);
}

} // namespace

TSendListModel::TSendListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// Items have no children: a valid parent has no rows, which keeps the model a flat table.
int TSendListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(FItems.size());
}

int TSendListModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : SendListColumnCount;
}

QString TSendListModel::BytesText(int Row) const {
    try {
        // Builds the item's bytes as the tooltip is asked for. The item's number counts from 1,
        // like the row header. If building throws, the error's text takes the place of the bytes.
        const TBytes Bytes = SendItemBytes(FItems.at(static_cast<size_t>(Row)), Row + 1);
        // The smaller of the two sizes keeps the end inside the data: 300 bytes show the first 256
        // and the mark, 10 bytes show all 10 without it.
        const TBytes Head(Bytes.begin(), Bytes.begin() + static_cast<ptrdiff_t>(
                                                             std::min(Bytes.size(), ToolTipBytes)));
        QString Text = QString::fromStdString(BytesToHex(Head, true)).trimmed();
        if (Bytes.size() > Head.size())
            Text += QStringLiteral(" …");
        return Text;
    } catch (const std::exception& Error) {
        return Shown(Error.what());
    }
}

QVariant TSendListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const TSendItem& Item = FItems[static_cast<size_t>(Index.row())];
    const int Column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (Column) {
        case NameColumn:
            // Only the display text is cut. The editor must get the whole text, since what it
            // holds is written back on commit and a cut one would lose the rest.
            return Role == Qt::DisplayRole ? CellText(Item.Name) : Shown(Item.Name);
        case DataColumn:
            return Role == Qt::DisplayRole ? CellText(Item.Data) : Shown(Item.Data);
        case CheckColumn:
            return CheckShown(Item.Check);
        case DelayColumn:
            return Item.Delay;
        case SendColumn:
            return SendCaption();
        // The tick columns have no text; their state comes from the check role below.
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (Column == SelectedColumn)
            return Item.Selected ? Qt::Checked : Qt::Unchecked;
        if (Column == HexColumn)
            return Item.Hex ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        return Column == SendColumn ? QVariant()
                                    : QVariant(PlainToolTipText(BytesText(Index.row())));
    case Qt::TextAlignmentRole:
        if (Column == DelayColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
        // An empty FRunningRow equals no row number, so nothing is marked while no row runs.
        if (FRunningRow == Index.row()) {
            QFont Bold;
            Bold.setBold(true);
            return Bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (FRunningRow == Index.row())
            return QApplication::palette().brush(QPalette::Highlight).color().lighter(170);
        return {};
    default:
        return {};
    }
}

bool TSendListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    // The lock is enforced here as well as in flags(), since setData can be called without asking
    // for the flags.
    if (!Index.isValid() || Index.row() >= rowCount() || FLocked)
        return false;
    TSendItem& Item = FItems[static_cast<size_t>(Index.row())];
    const int Column = Index.column();
    if (Role == Qt::CheckStateRole && (Column == SelectedColumn || Column == HexColumn)) {
        const bool Checked = Value.value<Qt::CheckState>() == Qt::Checked;
        (Column == SelectedColumn ? Item.Selected : Item.Hex) = Checked;
    } else if (Role != Qt::EditRole) {
        // Past this point only the edit role is left; a check role for a column without a tick
        // ends here too.
        return false;
    } else if (Column == NameColumn) {
        Item.Name = Gbk(Value.toString());
    } else if (Column == DataColumn) {
        Item.Data = Gbk(Value.toString());
    } else if (Column == CheckColumn) {
        if (!CheckFromShown(Value.toString(), Item.Check))
            return false;
    } else if (Column == DelayColumn) {
        bool Number = false;
        const int Delay = Value.toInt(&Number);
        // A delay that is no number or lies outside 0 to MaxSendDelay is refused, not clamped, and
        // the old one stays.
        if (!Number || Delay < 0 || Delay > MaxSendDelay)
            return false;
        Item.Delay = Delay;
    } else {
        return false;
    }
    // The tooltip of every column follows the data, the hex tick and the checksum.
    RowChanged(Index.row());
    return true;
}

Qt::ItemFlags TSendListModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // While locked, rows can still be selected and read, but ticks and editors are off. The send
    // cell loses its enabled flag, which greys the painted button and takes away its press action.
    Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FLocked)
        return Index.column() == SendColumn ? Qt::ItemIsSelectable : Flags;
    switch (Index.column()) {
    case SelectedColumn:
    case HexColumn:
        return Flags | Qt::ItemIsUserCheckable;
    case SendColumn:
        return Flags;
    default:
        return Flags | Qt::ItemIsEditable;
    }
}

QVariant TSendListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 for the user, the same number BytesText passes on for error texts.
    if (Orientation == Qt::Vertical)
        return Section + 1;
    if (Section < 0 || Section >= SendListColumnCount)
        return {};
    return QCoreApplication::translate("TSendListModel", ColumnCaptions[Section]);
}

void TSendListModel::Retranslate() {
    // Stores nothing: the signals make the views read captions again, and these are translated on
    // reading. The cells need it too, for the checksum names and the send button.
    emit headerDataChanged(Qt::Horizontal, 0, SendListColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, SendListColumnCount - 1));
}

void TSendListModel::SetItems(std::vector<TSendItem> Items) {
    beginResetModel();
    FItems = std::move(Items);
    // Items beyond MaxSendItems are dropped from the end without notice to the caller.
    if (FItems.size() > MaxSendItems)
        FItems.resize(MaxSendItems);
    // The row number belonged to the old list and would mark an unrelated item in the new one.
    FRunningRow.reset();
    endResetModel();
}

bool TSendListModel::InsertItem(int Row, const TSendItem& Item) {
    // Row may equal the row count, which appends. A full list or a row out of range changes
    // nothing and returns false.
    if (FItems.size() >= MaxSendItems || Row < 0 || Row > rowCount())
        return false;
    // Qt needs the announcement before the change and the end call after it, so that views and
    // persistent indexes move along.
    beginInsertRows(QModelIndex(), Row, Row);
    FItems.insert(FItems.begin() + Row, Item);
    endInsertRows();
    return true;
}

void TSendListModel::RemoveItem(int Row) {
    if (Row < 0 || Row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), Row, Row);
    FItems.erase(FItems.begin() + Row);
    endRemoveRows();
}

bool TSendListModel::MoveItem(int Row, int Step) {
    const int Other = Row + Step;
    // Also refuses a step of 0, as Qt allows no move of a row onto itself.
    if (Row < 0 || Row >= rowCount() || Other < 0 || Other >= rowCount() || Other == Row)
        return false;
    const int Upper = std::min(Row, Other);
    // Qt's move puts the upper row below the lower one: its destination is past that row.
    beginMoveRows(QModelIndex(), Upper, Upper, QModelIndex(), Upper + 2);
    // For neighbours a swap gives the same order as the announced move. Row 3 with step -1 has
    // Other 2 and Upper 2: row 2 is announced as moving to before row 4, and the two items change
    // places.
    std::swap(FItems[static_cast<size_t>(Row)], FItems[static_cast<size_t>(Other)]);
    endMoveRows();
    // The numbers in error texts follow the rows.
    RowChanged(Row);
    RowChanged(Other);
    return true;
}

void TSendListModel::SetRunningRow(std::optional<int> Row) {
    if (Row == FRunningRow)
        return;
    // The new row is stored before either signal, because views answer by calling data(), which
    // compares with FRunningRow; otherwise the old row would stay highlighted.
    const std::optional<int> Old = std::exchange(FRunningRow, Row);
    if (Old)
        RowChanged(*Old);
    if (Row)
        RowChanged(*Row);
}

void TSendListModel::SetLocked(bool Locked) {
    if (Locked == FLocked)
        return;
    FLocked = Locked;
    // Every cell's flags depend on the lock, so the whole table is reported. With no rows there is
    // no valid index to report.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, SendListColumnCount - 1));
}

// Reports all columns of a row, and ignores a row outside the list, such as a running row that is
// no longer there.
void TSendListModel::RowChanged(int Row) {
    if (Row >= 0 && Row < rowCount())
        emit dataChanged(index(Row, 0), index(Row, SendListColumnCount - 1));
}

QWidget* TSendListDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                         const QModelIndex& Index) const {
    if (Index.column() == CheckColumn) {
        auto* Box = new QComboBox(Parent);
        for (TSendCheck Check : Checks)
            Box->addItem(CheckShown(Check));
        return Box;
    }
    if (Index.column() == DelayColumn) {
        auto* Box = new QSpinBox(Parent);
        Box->setRange(0, MaxSendDelay);
        return Box;
    }
    // Names and data get Qt's standard editor for their value.
    return QStyledItemDelegate::createEditor(Parent, Option, Index);
}

void TSendListDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
    if (auto* Box = qobject_cast<QComboBox*>(Editor)) {
        // Selects the entry with the same text. It is found because the model's edit value and the
        // box's entries both come from CheckShown.
        Box->setCurrentText(Index.data(Qt::EditRole).toString());
        return;
    }
    if (auto* Box = qobject_cast<QSpinBox*>(Editor)) {
        Box->setValue(Index.data(Qt::EditRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
}

void TSendListDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model,
                                     const QModelIndex& Index) const {
    if (auto* Box = qobject_cast<QComboBox*>(Editor)) {
        Model->setData(Index, Box->currentText(), Qt::EditRole);
        return;
    }
    if (auto* Box = qobject_cast<QSpinBox*>(Editor)) {
        // Takes over digits typed but not yet accepted by the box; without it value() could still
        // be the earlier number.
        Box->interpretText();
        Model->setData(Index, Box->value(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
}

// The send column is a button drawn in the cell; the view's click on the cell sends the row.
void TSendListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const {
    if (Index.column() != SendColumn) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    QStyleOptionButton Button;
    Button.rect = Option.rect.adjusted(2, 1, -2, -1);
    Button.text = Index.data(Qt::DisplayRole).toString();
    Button.state = QStyle::State_Raised;
    // Follows the model's flags, so a locked list shows its buttons greyed.
    if (Index.flags() & Qt::ItemIsEnabled)
        Button.state |= QStyle::State_Enabled;
    Button.palette = Option.palette;
    Button.fontMetrics = Option.fontMetrics;
    const QWidget* View = Option.widget;
    // Uses the view's own style, which may differ from the application's, and the latter only if
    // the option names no widget.
    QStyle* Style = View != nullptr ? View->style() : QApplication::style();
    Style->drawControl(QStyle::CE_PushButton, &Button, Painter, View);
}

QSize TSendListDelegate::sizeHint(const QStyleOptionViewItem& Option,
                                  const QModelIndex& Index) const {
    QSize Size = QStyledItemDelegate::sizeHint(Option, Index);
    if (Index.column() == SendColumn)
        Size.setWidth(Option.fontMetrics.horizontalAdvance(SendCaption()) + 24);
    return Size;
}
