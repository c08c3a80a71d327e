/*
 * Presents the engine's reply rules as an editable table and gives the list columns a combo box as
 * editor. Reads go straight to the engine, table row N being rule N there. An edit copies the
 * whole rule vector, changes the copy and hands it back: setData announces the changed row, while
 * whatever changes the rows' places or number goes through Replace, which resets the model. For a
 * list cell the delegate takes the captions from ChoicesRole and writes the chosen one back
 * through setData, which turns it into its enum value.
 */
#include "RepliesModelUnit.h"

#include "CodePageUnit.h"
#include "PortStateUnit.h"

#include <QComboBox>
#include <QCoreApplication>

#include <utility>

namespace {

// headerData indexes this by section number, so the order must be that of TRepliesColumn. A
// caption left out would still compile and leave a null pointer at the end.
const char* const ColumnCaptions[RepliesColumnCount] = {
    QT_TRANSLATE_NOOP("TRepliesModel", "选用"), QT_TRANSLATE_NOOP("TRepliesModel", "名称"),
    QT_TRANSLATE_NOOP("TRepliesModel", "匹配"), QT_TRANSLATE_NOOP("TRepliesModel", "动作"),
    QT_TRANSLATE_NOOP("TRepliesModel", "数据"), QT_TRANSLATE_NOOP("TRepliesModel", "十六进制"),
    QT_TRANSLATE_NOOP("TRepliesModel", "校验"), QT_TRANSLATE_NOOP("TRepliesModel", "延时(ms)"),
    QT_TRANSLATE_NOOP("TRepliesModel", "次数"), QT_TRANSLATE_NOOP("TRepliesModel", "计数")};

// The actions as the file writes them, translated for the table only.
const char* const ActionWords[] = {
    QT_TRANSLATE_NOOP("TRepliesModel", "发送"), QT_TRANSLATE_NOOP("TRepliesModel", "备注"),
    QT_TRANSLATE_NOOP("TRepliesModel", "开始记录"), QT_TRANSLATE_NOOP("TRepliesModel", "停止记录"),
    QT_TRANSLATE_NOOP("TRepliesModel", "停止发送列表")};

// The checksums are shown in the send list's words.
const char* const CheckWords[] = {"无", "校验和", "CRC16"};
const TSendCheck Checks[] = {TSendCheck::None, TSendCheck::Sum, TSendCheck::Crc16};

QString Shown(const std::string& Gbk) {
    return QString::fromStdString(GbkToUtf8(Gbk));
}

std::string Gbk(const QString& Text) {
    return Utf8ToGbk(Text.toStdString());
}

// The enum's value is the index into ActionWords: the values must run from 0 in the order of the
// words, and a new action needs its word there too.
QString ActionShown(TReplyAction Action) {
    return QCoreApplication::translate("TRepliesModel", ActionWords[static_cast<size_t>(Action)]);
}

// CheckWords is indexed the same way. The context here is TSendListModel, so a translation has to
// exist there; without one Qt gives back the source word.
QString CheckShown(TSendCheck Check) {
    return QCoreApplication::translate("TSendListModel", CheckWords[static_cast<size_t>(Check)]);
}

// Finds the value by showing each one in turn and comparing, so a caption matches only in the
// language shown now. On no match Value keeps what it held, and setData then drops the edit.
template <typename T, size_t N>
bool FromShown(const QString& Caption, const T (&Values)[N], QString (*ShownOf)(T), T& Value) {
    for (T Each : Values) {
        if (Caption == ShownOf(Each)) {
            Value = Each;
            return true;
        }
    }
    return false;
}

template <typename T, size_t N> QStringList Choices(const T (&Values)[N], QString (*ShownOf)(T)) {
    QStringList List;
    for (T Each : Values)
        List << ShownOf(Each);
    return List;
}

// Takes a number from 0 to Most, both included, and leaves Count alone otherwise. With Most at
// 100, "100" is taken, while "101", "-1" and "abc" are refused.
bool ReadCount(const QVariant& Value, int32_t Most, int32_t& Count) {
    bool Number = false;
    const int Read = Value.toInt(&Number);
    if (!Number || Read < 0 || Read > Most)
        return false;
    Count = Read;
    return true;
}

} // namespace

TRepliesModel::TRepliesModel(TReplyEngine& Engine, QObject* Parent)
    : QAbstractTableModel(Parent), FEngine(Engine) {}

int TRepliesModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(FEngine.Rules().size());
}

int TRepliesModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : RepliesColumnCount;
}

// EditRole gives the same values as DisplayRole, so an editor opens with what the cell shows. The
// tick columns have no text and give their state through CheckStateRole.
QVariant TRepliesModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const size_t Row = static_cast<size_t>(Index.row());
    const TReplyRule& Rule = FEngine.Rules()[Row];
    const int Column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (Column) {
        case RuleNameColumn:
            return Shown(Rule.Name);
        case RuleMatchColumn:
            return Shown(Rule.Match);
        case RuleActionColumn:
            return ActionShown(Rule.Action);
        case RuleDataColumn:
            return Shown(Rule.Data);
        case RuleCheckColumn:
            return CheckShown(Rule.Check);
        case RuleDelayColumn:
            return Rule.Delay;
        case RuleTimesColumn:
            return Rule.Times;
        case RuleHitsColumn:
            return FEngine.Hits(Row);
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (Column == RuleSelectedColumn)
            return Rule.Selected ? Qt::Checked : Qt::Unchecked;
        if (Column == RuleHexColumn)
            return Rule.Hex ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        // Why the rule cannot act, on every cell of its row.
        if (!FEngine.RuleError(Row).empty())
            return PlainToolTipText(Shown(FEngine.RuleError(Row)));
        return {};
    case Qt::ForegroundRole:
        if (!FEngine.RuleError(Row).empty())
            return QColor(Qt::red);
        return {};
    case ChoicesRole:
        // The empty answer for other columns tells createEditor to use Qt's own editor.
        if (Column == RuleActionColumn)
            return Choices(ReplyActions, ActionShown);
        if (Column == RuleCheckColumn)
            return Choices(Checks, CheckShown);
        return {};
    case Qt::TextAlignmentRole:
        // Relies on the column order: delay, times and hits come last and hold numbers.
        if (Column >= RuleDelayColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// Works on a copy of the rules so that a refused value leaves the engine untouched: SetRules is
// reached only when Taken is still true. A delay of -5, say, fails in ReadCount and returns false
// with nothing announced.
bool TRepliesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
    if (!Index.isValid() || Index.row() >= rowCount())
        return false;
    std::vector<TReplyRule> Rules = FEngine.Rules();
    TReplyRule& Rule = Rules[static_cast<size_t>(Index.row())];
    const int Column = Index.column();
    bool Taken = true;
    if (Role == Qt::CheckStateRole && (Column == RuleSelectedColumn || Column == RuleHexColumn)) {
        const bool Checked = Value.value<Qt::CheckState>() == Qt::Checked;
        (Column == RuleSelectedColumn ? Rule.Selected : Rule.Hex) = Checked;
    } else if (Role != Qt::EditRole) {
        Taken = false;
    } else if (Column == RuleNameColumn) {
        Rule.Name = Gbk(Value.toString());
    } else if (Column == RuleMatchColumn) {
        Rule.Match = Gbk(Value.toString());
    } else if (Column == RuleDataColumn) {
        Rule.Data = Gbk(Value.toString());
    } else if (Column == RuleActionColumn) {
        Taken = FromShown(Value.toString(), ReplyActions, ActionShown, Rule.Action);
    } else if (Column == RuleCheckColumn) {
        Taken = FromShown(Value.toString(), Checks, CheckShown, Rule.Check);
    } else if (Column == RuleDelayColumn) {
        Taken = ReadCount(Value, MaxSendDelay, Rule.Delay);
    } else if (Column == RuleTimesColumn) {
        Taken = ReadCount(Value, MaxReplyTimes, Rule.Times);
    } else {
        Taken = false;
    }
    if (!Taken)
        return false;
    // The rows stay where they are, so the engine is called directly instead of through Replace,
    // whose reset would cost the view its selection.
    FEngine.SetRules(std::move(Rules));
    // The error and the count of the row follow every cell.
    emit dataChanged(index(Index.row(), 0), index(Index.row(), RepliesColumnCount - 1));
    return true;
}

Qt::ItemFlags TRepliesModel::flags(const QModelIndex& Index) const {
    if (!Index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags Flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (Index.column()) {
    case RuleSelectedColumn:
    case RuleHexColumn:
        return Flags | Qt::ItemIsUserCheckable;
    case RuleHitsColumn:
        return Flags;
    default:
        return Flags | Qt::ItemIsEditable;
    }
}

QVariant TRepliesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Vertical)
        return Section + 1;
    if (Section < 0 || Section >= RepliesColumnCount)
        return {};
    return QCoreApplication::translate("TRepliesModel", ColumnCaptions[Section]);
}

bool TRepliesModel::InsertRule(int Row, const TReplyRule& Rule) {
    if (FEngine.Rules().size() >= MaxReplyRules || Row < 0 || Row > rowCount())
        return false;
    std::vector<TReplyRule> Rules = FEngine.Rules();
    Rules.insert(Rules.begin() + Row, Rule);
    Replace(std::move(Rules));
    return true;
}

// A row out of range is ignored, so the window can pass -1 when no row is current.
void TRepliesModel::RemoveRule(int Row) {
    if (Row < 0 || Row >= rowCount())
        return;
    std::vector<TReplyRule> Rules = FEngine.Rules();
    Rules.erase(Rules.begin() + Row);
    Replace(std::move(Rules));
}

// The two rows trade places and those between them stay, which equals a move only for a Step of 1
// or -1.
bool TRepliesModel::MoveRule(int Row, int Step) {
    const int Other = Row + Step;
    if (Row < 0 || Row >= rowCount() || Other < 0 || Other >= rowCount() || Other == Row)
        return false;
    std::vector<TReplyRule> Rules = FEngine.Rules();
    std::swap(Rules[static_cast<size_t>(Row)], Rules[static_cast<size_t>(Other)]);
    Replace(std::move(Rules));
    return true;
}

// Keeps the first MaxReplyRules rules and drops the rest.
void TRepliesModel::SetRules(std::vector<TReplyRule> Rules) {
    if (Rules.size() > MaxReplyRules)
        Rules.resize(MaxReplyRules);
    Replace(std::move(Rules));
}

// The rows' places change: the table is laid out anew (the counts follow their rules' places).
void TRepliesModel::Replace(std::vector<TReplyRule> Rules) {
    // The engine must change between the two calls: views drop their indexes and selection at the
    // reset and then read the row count anew.
    beginResetModel();
    FEngine.SetRules(std::move(Rules));
    endResetModel();
}

// Announces changed cells only, not added or removed rows. An empty table has no valid index to
// name, so nothing is emitted.
void TRepliesModel::Refresh() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, RepliesColumnCount - 1));
}

QWidget* TRepliesDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                        const QModelIndex& Index) const {
    const QStringList Choices = Index.data(ChoicesRole).toStringList();
    if (Choices.isEmpty())
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    auto* Box = new QComboBox(Parent);
    Box->addItems(Choices);
    return Box;
}

// The box is not editable, so setCurrentText picks the entry equal to the cell's caption; data
// makes both with the same function, so they match.
void TRepliesDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
    if (auto* Box = qobject_cast<QComboBox*>(Editor))
        Box->setCurrentText(Index.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(Editor, Index);
}

// The box hands over its caption, not its position; setData finds the value through FromShown.
void TRepliesDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model,
                                    const QModelIndex& Index) const {
    if (auto* Box = qobject_cast<QComboBox*>(Editor))
        Model->setData(Index, Box->currentText(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(Editor, Model, Index);
}
