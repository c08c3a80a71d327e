#pragma once
// The send list's table: one row an item, edited in place. The model holds the items (text in
// GBK, as the program keeps it); the delegate gives the checksum column a list, the delay column
// a number box, and draws the "发送" button of each row.

#include "SendItemUnit.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

enum TSendListColumn : int {
    SelectedColumn, // "选用", a tick
    NameColumn,     // "名称"
    HexColumn,      // "十六进制", a tick
    DataColumn,     // "数据"
    CheckColumn,    // "校验"
    DelayColumn,    // "延时(ms)"
    SendColumn,     // the row's "发送" button
    SendListColumnCount
};

class TSendListModel : public QAbstractTableModel {
public:
    explicit TSendListModel(QObject* Parent);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    const std::vector<TSendItem>& Items() const { return FItems; }
    void SetItems(std::vector<TSendItem> Items);
    // Inserts at Row (0 to rowCount); false when the list is full.
    bool InsertItem(int Row, const TSendItem& Item);
    void RemoveItem(int Row);
    // Swaps Row with the row Step (-1 or 1) away; false at either end.
    bool MoveItem(int Row, int Step);

    // The row a sequence is sending, shown marked; nullopt for none.
    void SetRunningRow(std::optional<int> Row);
    std::optional<int> RunningRow() const { return FRunningRow; }
    // While locked (a sequence runs) nothing can be edited.
    void SetLocked(bool Locked);
    // The language changed: the headings and the cells' words are shown anew.
    void Retranslate();
    bool Locked() const { return FLocked; }

    // What the row's tooltip says: the bytes it sends, or why it cannot be sent (UTF-8).
    QString BytesText(int Row) const;

private:
    void RowChanged(int Row);

    std::vector<TSendItem> FItems;
    std::optional<int> FRunningRow;
    bool FLocked = false;
};

class TSendListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override;
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
    void setModelData(QWidget* Editor, QAbstractItemModel* Model,
                      const QModelIndex& Index) const override;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};
