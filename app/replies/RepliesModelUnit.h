#pragma once
// The reply rules' table: one row a rule, edited in place. The rules and their counts live in
// the engine (TReplyEngine); the model shows them and hands every edit back to it, so that an
// edit takes effect at the next frame. Text in GBK, as the program keeps it.

#include "ReplyEngineUnit.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

enum TRepliesColumn : int {
    RuleSelectedColumn, // "选用", a tick
    RuleNameColumn,     // "名称"
    RuleMatchColumn,    // "匹配"
    RuleActionColumn,   // "动作", a list
    RuleDataColumn,     // "数据"
    RuleHexColumn,      // "十六进制", a tick
    RuleCheckColumn,    // "校验", a list
    RuleDelayColumn,    // "延时(ms)"
    RuleTimesColumn,    // "次数"
    RuleHitsColumn,     // "计数": how often the rule acted, read only
    RepliesColumnCount
};

// The captions a list column offers (QStringList), for the delegate's editor.
inline constexpr int ChoicesRole = Qt::UserRole + 1;

class TRepliesModel : public QAbstractTableModel {
public:
    TRepliesModel(TReplyEngine& Engine, QObject* Parent);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Inserts at Row (0 to rowCount); false when the table is full.
    bool InsertRule(int Row, const TReplyRule& Rule);
    void RemoveRule(int Row);
    // Swaps Row with the row Step (-1 or 1) away; false at either end.
    bool MoveRule(int Row, int Step);
    void SetRules(std::vector<TReplyRule> Rules);
    // The engine's counts or rules changed behind the model.
    void Refresh();

private:
    void Replace(std::vector<TReplyRule> Rules);

    TReplyEngine& FEngine;
};

// Lists for the action and checksum columns; the other cells edit as Qt's own do.
class TRepliesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model,
                      const QModelIndex& Index) const override;
};
