/*
 * Presents a QTableView over a TSendListModel to assistive tools as a grid of header cells and
 * item cells. The factory recognises the view and makes the table interface, which creates its
 * children on demand and keeps their ids by child index. Row and column headers count as a row and
 * column of that grid, so child() and cellAt() must use the same arithmetic. Cells hold only a
 * place and read text, state and flags from the model at each call, so a locked list shows in
 * their actions at once. When the rows or columns change, the table deletes its children and makes
 * new ones as asked.
 */
#include "SendListAccessibleUnit.h"

#include "SendListModelUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <map>

namespace {

QString HeaderText(const QTableView* View, Qt::Orientation Orientation, int Section) {
    return View->model()->headerData(Section, Orientation, Qt::DisplayRole).toString();
}

// A child of the table with no children and no object of its own.
class TTablePart : public QAccessibleInterface {
public:
    explicit TTablePart(QTableView* View) : FView(View) {}

    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Looked up at each call rather than stored. The result can be null once the view is gone,
        // which is why the header lookups below test it.
        return QAccessible::queryAccessibleInterface(FView);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Becomes null when the view is destroyed; a child can still be asked then, so methods test it
    // before use.
    QPointer<QTableView> FView;
};

// A column header, a row header, or the corner where they meet (Section -1).
class THeaderCell : public TTablePart {
public:
    THeaderCell(QTableView* View, Qt::Orientation Orientation, int Section)
        : TTablePart(View), FOrientation(Orientation), FSection(Section) {}

    bool isValid() const override { return FView != nullptr; }
    QString text(QAccessible::Text Kind) const override {
        // Only the name is given. The corner has no section to read, so its text is empty.
        if (Kind != QAccessible::Name || !FView || FSection < 0)
            return {};
        return HeaderText(FView, FOrientation, FSection);
    }
    QRect rect() const override {
        if (!FView || FSection < 0)
            return {};
        const QHeaderView* Header =
            FOrientation == Qt::Horizontal ? FView->horizontalHeader() : FView->verticalHeader();
        if (Header->isHidden())
            return {};
        // The position is relative to the header's viewport and follows scrolling, so it can lie
        // outside the visible part. The translation below turns it into screen coordinates.
        const int Start = Header->sectionViewportPosition(FSection);
        const QRect Local = FOrientation == Qt::Horizontal
                                ? QRect(Start, 0, Header->sectionSize(FSection), Header->height())
                                : QRect(0, Start, Header->width(), Header->sectionSize(FSection));
        return Local.translated(Header->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        if (FSection < 0)
            return QAccessible::Pane;
        return FOrientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override {
        QAccessible::State State;
        // An empty rectangle stands for a hidden header, a section of no size or the corner, so
        // each of these is reported as invisible.
        State.invisible = !FView || rect().isEmpty();
        return State;
    }

private:
    Qt::Orientation FOrientation;
    int FSection;
};

// A cell by its place in the table: it stays the cell at that place as rows move.
class TItemCell : public TTablePart,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
public:
    TItemCell(QTableView* View, int Row, int Column)
        : TTablePart(View), FRow(Row), FColumn(Column) {}

    bool isValid() const override {
        // Only the upper bounds need a test, since child() makes item cells with row and column
        // from 0 up. A cell beyond the last row turns invalid when the model shrinks.
        return FView && FRow < FView->model()->rowCount() &&
               FColumn < FView->model()->columnCount();
    }
    // The cell's text; a tick cell, which has none, is named after its column.
    QString text(QAccessible::Text Kind) const override {
        if (Kind != QAccessible::Name || !isValid())
            return {};
        const QString Shown = Index().data(Qt::DisplayRole).toString();
        // Display text wins if there is some; the header's caption is the fallback for the two
        // tick columns, for which the model gives no display text.
        return Shown.isEmpty() && IsTick() ? HeaderText(FView, Qt::Horizontal, FColumn) : Shown;
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        // visualRect is in viewport coordinates, while accessibility wants screen coordinates.
        return FView->visualRect(Index()).translated(FView->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        return FColumn == SendColumn ? QAccessible::Button : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State State;
        if (!isValid())
            return State;
        const QModelIndex Cell = Index();
        const Qt::ItemFlags Flags = Cell.flags();
        // The model's flags decide: while the list is locked, the send cell is not enabled and is
        // reported as disabled, though it can still be selected.
        State.disabled = !(Flags & Qt::ItemIsEnabled);
        State.selectable = State.focusable = (Flags & Qt::ItemIsSelectable) != 0;
        State.selected = FView->selectionModel()->isSelected(Cell);
        State.focused = FView->currentIndex() == Cell;
        // A cell scrolled out of the viewport is invisible but stays valid, and its actions still
        // work.
        State.invisible = !FView->viewport()->rect().intersects(FView->visualRect(Cell));
        if (IsTick()) {
            State.checkable = true;
            State.checked = Cell.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            // While the model is locked it drops the user-checkable flag, so the tick is still
            // reported but as read-only.
            State.readOnly = !(Flags & Qt::ItemIsUserCheckable);
        }
        return State;
    }
    void* interface_cast(QAccessible::InterfaceType Type) override {
        // The casts matter: with several base classes each interface lies at its own address
        // inside the object, and the caller casts the void pointer straight back to the interface
        // type.
        if (Type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (Type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* Table = parent();
        // The column headers are the first row of the grid, after the corner at child 0, so column
        // 2 has its header at child 3.
        return Table != nullptr ? QList<QAccessibleInterface*>{Table->child(FColumn + 1)}
                                : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QAccessibleInterface* Table = parent();
        // One more than the model's columns, for the row header. With 7 columns a grid row has 8
        // children, and the header of row 1 is child (1 + 1) * 8 = 16.
        const int Columns = FView ? FView->model()->columnCount() + 1 : 0;
        return Table != nullptr ? QList<QAccessibleInterface*>{Table->child((FRow + 1) * Columns)}
                                : QList<QAccessibleInterface*>{};
    }
    int columnIndex() const override { return FColumn; }
    int rowIndex() const override { return FRow; }
    bool isSelected() const override {
        return isValid() && FView->selectionModel()->isSelected(Index());
    }
    QAccessibleInterface* table() const override { return parent(); }

    // The actions follow the model's flags, so a locked list offers neither press nor toggle but
    // still lets a cell take the focus. doAction relies on this list as its check.
    QStringList actionNames() const override {
        if (!isValid())
            return {};
        QStringList Names;
        const Qt::ItemFlags Flags = Index().flags();
        if (FColumn == SendColumn && (Flags & Qt::ItemIsEnabled))
            Names << pressAction();
        if (IsTick() && (Flags & Qt::ItemIsUserCheckable))
            Names << toggleAction();
        if (Flags & Qt::ItemIsSelectable)
            Names << setFocusAction();
        return Names;
    }
    void doAction(const QString& Name) override {
        // The flags may have changed since the names were read, so the name is checked against the
        // present list. This also turns away an invalid cell, so Index() below has a view.
        if (!actionNames().contains(Name))
            return;
        const QModelIndex Cell = Index();
        if (Name == pressAction()) {
            emit FView->clicked(Cell); // as a click on the cell: the row is sent
        } else if (Name == toggleAction()) {
            // The tick is read from the model just before it is turned round, so the toggle
            // follows the present state and not one reported earlier.
            const bool Checked =
                Cell.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            // Goes through setData, so the model's lock check and its change signal apply as for a
            // tick by mouse.
            FView->model()->setData(Cell, Checked ? Qt::Unchecked : Qt::Checked,
                                    Qt::CheckStateRole);
        } else if (Name == setFocusAction()) {
            FView->setCurrentIndex(Cell);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Uses the view without a test: callers must have checked isValid() first, as each one here
    // does, doAction by way of actionNames().
    QModelIndex Index() const { return FView->model()->index(FRow, FColumn); }
    bool IsTick() const { return FColumn == SelectedColumn || FColumn == HexColumn; }

    int FRow;
    int FColumn;
};

class TSendListTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TSendListTable(QTableView* View) : QAccessibleWidget(View, QAccessible::Table) {}
    // The children are registered in the accessibility cache and would stay there after the table
    // if they were not deleted here.
    ~TSendListTable() override { Forget(); }

    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
    // Headers included: 3 rows of 7 columns give (3 + 1) * (7 + 1) = 32 children, and an empty
    // list still has its 8 in the header row.
    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }
    QAccessibleInterface* child(int Index) const override {
        if (Index < 0 || Index >= childCount())
            return nullptr;
        const auto Found = FChildren.find(Index);
        // A child made before is returned again, so the same index keeps the same interface and id
        // until Forget().
        if (Found != FChildren.end())
            return QAccessible::accessibleInterface(Found->second);
        // Undoes the grid's numbering, -1 standing for a header. With 7 columns, index 19 gives
        // row 19 / 8 - 1 = 1 and column 19 % 8 - 1 = 2. Index 0 gives -1 for both: the corner,
        // made as a horizontal header of section -1.
        const int Row = Index / (columnCount() + 1) - 1;
        const int Column = Index % (columnCount() + 1) - 1;
        QAccessibleInterface* Made = nullptr;
        if (Row < 0)
            Made = new THeaderCell(View(), Qt::Horizontal, Column);
        else if (Column < 0)
            Made = new THeaderCell(View(), Qt::Vertical, Row);
        else
            Made = new TItemCell(View(), Row, Column);
        // Registering hands the interface to the cache; from here it is deleted through its id,
        // not by delete.
        FChildren[Index] = QAccessible::registerAccessibleInterface(Made);
        return Made;
    }
    int indexOfChild(const QAccessibleInterface* Child) const override {
        // Searches only the children made so far; an interface that did not come from child()
        // gives -1.
        for (const auto& [Index, Id] : FChildren) {
            if (QAccessible::accessibleInterface(Id) == Child)
                return Index;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override {
        const QPoint Local = View()->viewport()->mapFromGlobal(QPoint(X, Y));
        // Finds item cells only. A point over a header or below the last row has no valid index
        // and gives null.
        const QModelIndex Cell = View()->indexAt(Local);
        return Cell.isValid() ? cellAt(Cell.row(), Cell.column()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int Row, int Column) const override {
        if (Row < 0 || Row >= rowCount() || Column < 0 || Column >= columnCount())
            return nullptr;
        // The reverse of the split in child(): row 1, column 2 of 7 columns is 2 * 8 + 2 + 1 = 19.
        // The range test above is needed, as column -1 would otherwise reach a row header.
        return child((Row + 1) * (columnCount() + 1) + Column + 1);
    }
    int columnCount() const override { return View()->model()->columnCount(); }
    int rowCount() const override { return View()->model()->rowCount(); }
    QString columnDescription(int Column) const override {
        return HeaderText(View(), Qt::Horizontal, Column);
    }
    QString rowDescription(int Row) const override { return HeaderText(View(), Qt::Vertical, Row); }
    int selectedCellCount() const override { return static_cast<int>(Selected().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> Cells;
        for (const QModelIndex& Cell : Selected())
            Cells << cellAt(Cell.row(), Cell.column());
        return Cells;
    }
    // Selection is reported by rows and cells; the column methods answer that nothing is selected,
    // and refuse changes.
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    QList<int> selectedRows() const override {
        QList<int> Rows;
        // Qt lists a row here only when all its columns are selected, so a part of a row counts in
        // selectedCells() alone.
        for (const QModelIndex& Cell : View()->selectionModel()->selectedRows())
            Rows << Cell.row();
        return Rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int Row) const override {
        return View()->selectionModel()->isRowSelected(Row, QModelIndex());
    }
    bool selectRow(int Row) override {
        if (Row < 0 || Row >= rowCount())
            return false;
        View()->selectRow(Row);
        return true;
    }
    bool selectColumn(int) override { return false; } // the table selects rows
    bool unselectRow(int Row) override {
        if (!isRowSelected(Row))
            return false;
        // The Rows flag widens the index of column 0 to the whole row; without it only that one
        // cell would lose its selection.
        View()->selectionModel()->select(View()->model()->index(Row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // The cells stand for places: new data changes none of them (each step of a sequence marks
    // its row); rows that come or go make them anew.
    void modelChange(QAccessibleTableModelChangeEvent* Event) override {
        if (Event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            Forget();
    }

private:
    // The cast holds because the constructor accepts nothing but a QTableView.
    QTableView* View() const { return static_cast<QTableView*>(widget()); }
    QModelIndexList Selected() const { return View()->selectionModel()->selectedIndexes(); }
    void Forget() {
        // Deletes each child through the cache that owns it. The map must be emptied with it, or
        // child() would look up ids that no longer exist.
        for (const auto& [Index, Id] : FChildren)
            QAccessible::deleteAccessibleInterface(Id);
        FChildren.clear();
    }

    // The children made so far, by their index: the accessibility cache owns each.
    mutable std::map<int, QAccessible::Id> FChildren;
};

QAccessibleInterface* SendListFactory(const QString& ClassName, QObject* Object) {
    auto* View = qobject_cast<QTableView*>(Object);
    // Qt asks the factories with the class name of the object and then of its base classes, so a
    // view derived from QTableView is matched too. Null, for another model or none, lets Qt go on
    // to its other factories.
    if (ClassName != QLatin1String("QTableView") || View == nullptr ||
        dynamic_cast<TSendListModel*>(View->model()) == nullptr)
        return nullptr;
    return new TSendListTable(View);
}

} // namespace

void InstallSendListAccessibility() {
    // The initialiser of a static local runs once, so further calls add no second factory.
    static const bool Installed = [] {
        QAccessible::installFactory(SendListFactory);
        return true;
    }();
    (void)Installed;
}
