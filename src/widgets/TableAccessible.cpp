/*
 * Presents a QTableWidget to assistive technology as a table whose cells have a name, a state and
 * their cell widget as child. setUp and markCellWidget put properties on widgets, and factory
 * reads them to choose the interface. TableInterface makes cells and header sections when they are
 * asked for and caches their IDs until rows or columns change, so a cell stands for a position,
 * not for an item. The links must agree both ways: a cell gives its widget as child, and the
 * widget's interface finds the cell again through cellOf.
 */
#include "TableAccessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>

namespace {

// Holds the column whose cell names the row. The factory tests whether the property exists, not
// its value, because column 0 is a valid choice.
const char *const KeyColumnProperty = "zonaryAccessibleKeyColumn";
// Set by markCellWidget to one of the two kinds below; the factory passes over widgets without it.
const char *const CellWidgetProperty = "zonaryAccessibleCellWidget";
const char *const GroupKind = "group";
const char *const ButtonKind = "button";

// Declared ahead because Cell and TableInterface need each other: the table makes cells, and a
// cell asks its table for headers. The Cell methods that need the full type are therefore defined
// after TableInterface.
class TableInterface;

TableInterface *tableInterfaceOf(QTableWidget *table);

// Where a cell sits on the screen, and whether any of it is in view.
QRect cellRect(QTableWidget *table, int row, int column)
{
    const QRect rect = table->visualRect(table->model()->index(row, column));
    // visualRect counts from the viewport's corner, while accessible rectangles are in screen
    // coordinates. Only the corner needs mapping; the size stays the same.
    return QRect(table->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

bool cellInView(QTableWidget *table, int row, int column)
{
    // The visibility test covers a table on a page that is not shown, whose cell rectangles would
    // still meet the viewport's.
    if (table->isRowHidden(row) || table->isColumnHidden(column) || !table->isVisible())
        return false;
    return table->viewport()->rect().intersects(table->visualRect(table->model()->index(row, column)));
}

// A header section: the column's title (or the row's, should the vertical header show).
class HeaderCell : public QAccessibleInterface
{
public:
    HeaderCell(QTableWidget *table, Qt::Orientation orientation, int section)
        : table(table)
        , orientation(orientation)
        , section(section)
    { }

    // Compared with the present counts, because a client can still hold the interface after
    // sections were removed. The guarded pointer turns null when the table is destroyed.
    bool isValid() const override
    {
        return table && section >= 0
            && section < (orientation == Qt::Horizontal ? table->columnCount() : table->rowCount());
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return table ? table->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(table); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        // The accessible text comes first, so that a column whose title is blank or short can
        // still be announced in full; the displayed title is the fallback.
        const QVariant accessible = table->model()->headerData(section, orientation, Qt::AccessibleTextRole);
        if (!accessible.toString().isEmpty())
            return accessible.toString();
        return table->model()->headerData(section, orientation, Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        QHeaderView *header = headerView();
        // The position already includes the scroll offset, so it can be negative for a section
        // scrolled out to the left or top.
        const int position = header->sectionViewportPosition(section);
        const int size = header->sectionSize(section);
        const QRect local = orientation == Qt::Horizontal ? QRect(position, 0, size, header->height())
                                                          : QRect(0, position, header->width(), size);
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        return orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        // The validity test must stay first: headerView uses the table pointer without a check.
        if (!isValid() || !headerView()->isVisible() || headerView()->isSectionHidden(section))
            s.invisible = true;
        return s;
    }

    QHeaderView *headerView() const
    {
        return orientation == Qt::Horizontal ? table->horizontalHeader() : table->verticalHeader();
    }

    // Public because TableInterface::indexOfChild reads all three to work out a section's number.
    // They never change, as the cache finds the object by its orientation and section.
    const QPointer<QTableWidget> table;
    const Qt::Orientation orientation;
    const int section;
};

// A cell: read with its item's accessible text (or the cell widget's name), its
// cell widget as its only child.
class Cell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    Cell(QTableWidget *table, int row, int column)
        : view(table)
        , row(row)
        , column(column)
    { }

    // A cell outlives neither its row nor its table in meaning: if either goes while a client
    // holds the interface, this turns false and the methods below give empty answers instead of
    // reading the view.
    bool isValid() const override
    {
        return view && row >= 0 && column >= 0 && row < view->rowCount() && column < view->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view ? view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view); }

    QWidget *cellWidget() const
    {
        if (!isValid())
            return nullptr;
        QWidget *widget = view->cellWidget(row, column);
        // isHidden is true only for a widget hidden itself. One that is merely on a page not shown
        // still counts as a child, so the cell's structure does not depend on the page being open.
        return widget && !widget->isHidden() ? widget : nullptr;
    }

    QAccessibleInterface *child(int index) const override
    {
        QWidget *widget = cellWidget();
        return index == 0 && widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }
    int childCount() const override { return cellWidget() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QWidget *widget = cellWidget();
        return widget && child && child->object() == widget ? 0 : -1;
    }
    // Null for a point beside the widget or in a cell without one, which tells the caller that the
    // cell itself is the deepest match.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *only = child(0);
        return only && only->rect().contains(x, y) ? only : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        QWidget *widget = cellWidget();
        QWidget *focused = QApplication::focusWidget();
        // The focus may lie deeper than the cell widget, say on a check box inside a group. The
        // focused control's own interface is returned then, not the group's.
        if (!widget || !focused || (focused != widget && !widget->isAncestorOf(focused)))
            return nullptr;
        return QAccessible::queryAccessibleInterface(focused);
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        QTableWidgetItem *item = view->item(row, column);
        QWidget *widget = cellWidget();
        QAccessibleInterface *widgetInterface
            = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        // The item goes before the widget, and empty strings fall through. An item with no
        // accessible text and no visible text, placed under a cell widget, is thus read by the
        // widget's name.
        switch (t) {
        case QAccessible::Name: {
            if (item) {
                const QString accessible = item->data(Qt::AccessibleTextRole).toString();
                if (!accessible.isEmpty())
                    return accessible;
                if (!item->text().isEmpty())
                    return item->text();
            }
            return widgetInterface ? widgetInterface->text(QAccessible::Name) : QString();
        }
        // The item's visible text is not a fallback here: it belongs to the name and would be read
        // twice.
        case QAccessible::Description:
            if (item) {
                const QString accessible = item->data(Qt::AccessibleDescriptionRole).toString();
                if (!accessible.isEmpty())
                    return accessible;
            }
            return widgetInterface ? widgetInterface->text(QAccessible::Description) : QString();
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override { return isValid() ? cellRect(view, row, column) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // A cell scrolled out of view is only flagged. It stays valid and keeps its place among
        // the table's children, so its text can still be read.
        if (!cellInView(view, row, column)) {
            s.invisible = true;
            s.offscreen = true;
        }
        if (view->selectionMode() != QAbstractItemView::NoSelection) {
            s.selectable = true;
            s.selected = isSelected();
            if (view->selectionMode() != QAbstractItemView::SingleSelection)
                s.multiSelectable = true;
        }
        // Active is wider than focused. With row 3, column 0 current and a cell widget in column
        // 4, cell (3, 4) is active though not focused, while cell (3, 2) without a widget is
        // neither. Focused also needs the table itself to hold the keyboard focus.
        const QModelIndex current = view->currentIndex();
        if (current.row() == row && (current.column() == column || view->cellWidget(row, column))) {
            s.active = true;
            s.focused = view->hasFocus() && current.column() == column;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast to the named base is needed before the pointer becomes void: this class has two
        // bases, and the address of the second differs from that of the object.
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // ---- QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && view->selectionModel()
            && view->selectionModel()->isSelected(view->model()->index(row, column));
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return column; }
    int rowIndex() const override { return row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override
    {
        return QAccessible::queryAccessibleInterface(tableWidget());
    }

    QTableWidget *tableWidget() const { return view; }

private:
    const QPointer<QTableWidget> view;
    const int row;
    const int column;
};

// The table: its children are its header sections, when shown, then its cells
// row by row (the order Qt's item views number them in their focus and selection
// events).
class TableInterface : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    // Made by the factory for tables that carry the key column property, so keyColumn can rely on
    // it.
    explicit TableInterface(QTableWidget *table)
        : QAccessibleWidget(table, QAccessible::Table)
    { }

    // The cells and headers are registered with Qt and are not children of this object, so they
    // have to be deleted by ID here or they would outlive the table's interface.
    ~TableInterface() override { forgetCells(); }

    QTableWidget *table() const { return static_cast<QTableWidget *>(object()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // isHidden rather than isVisible, so that the numbering of the children stays the same while
    // the window or page is not shown.
    int headerRows() const { return table()->horizontalHeader()->isHidden() ? 0 : 1; }
    int headerColumns() const { return table()->verticalHeader()->isHidden() ? 0 : 1; }
    int childColumns() const { return table()->columnCount() + headerColumns(); }

    // Every line has the same number of children, the corner included. With 3 rows, 4 columns and
    // both headers shown that makes (3 + 1) * 5 = 20.
    int childCount() const override { return (table()->rowCount() + headerRows()) * childColumns(); }

    QAccessibleInterface *child(int index) const override
    {
        const int columns = childColumns();
        if (index < 0 || columns == 0 || index >= childCount())
            return nullptr;
        // With 4 columns and both headers shown a line has 5 children: index 0 is the corner, 3
        // the header of column 2, 5 the header of row 0, and 13 the cell at row 1, column 2. A
        // hidden header subtracts nothing.
        const int row = index / columns - headerRows();
        const int column = index % columns - headerColumns();
        if (row < 0 && column < 0)
            return nullptr; // the corner button
        if (row < 0)
            return header(Qt::Horizontal, column);
        if (column < 0)
            return header(Qt::Vertical, row);
        return cellAt(row, column);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // The role is only a quick sort; the cast then rejects cells of other classes, and the
        // table comparison rejects cells of another table.
        if (child->role() == QAccessible::Cell) {
            auto *cell = dynamic_cast<const Cell *>(child);
            if (!cell || cell->tableWidget() != table())
                return -1;
            // The reverse of child, and to be changed together with it: row 1, column 2 with both
            // headers shown gives (1 + 1) * 5 + 2 + 1 = 13.
            return (cell->rowIndex() + headerRows()) * childColumns() + cell->columnIndex() + headerColumns();
        }
        auto *section = dynamic_cast<const HeaderCell *>(child);
        if (!section || section->table != table())
            return -1;
        if (section->orientation == Qt::Horizontal)
            return section->section + headerColumns();
        return (section->section + headerRows()) * childColumns();
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QTableWidget *t = table();
        const QPoint global(x, y);
        QHeaderView *top = t->horizontalHeader();
        if (top->isVisible()) {
            // The header is a widget with a viewport of its own, so the screen point is mapped
            // once for it and once more for the cells below.
            const QPoint local = top->viewport()->mapFromGlobal(global);
            if (top->viewport()->rect().contains(local)) {
                // The logical index is what header expects, also when the user has moved columns.
                // It is -1 in the empty space after the last section.
                const int section = top->logicalIndexAt(local);
                return section >= 0 ? header(Qt::Horizontal, section) : nullptr;
            }
        }
        const QPoint local = t->viewport()->mapFromGlobal(global);
        const QModelIndex index = t->indexAt(local);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    // Answers only while the table itself has the focus. When a control in a cell has it, this
    // gives null, and Cell::focusChild is the one that finds the control.
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = table()->currentIndex();
        if (!table()->hasFocus() || !current.isValid())
            return nullptr;
        return cellAt(current.row(), current.column());
    }

    // ---- QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }

    QAccessibleInterface *cellAt(int row, int column) const override
    {
        QTableWidget *t = table();
        if (row < 0 || column < 0 || row >= t->rowCount() || column >= t->columnCount())
            return nullptr;
        // The row fills the upper 32 bits of the key and the column the lower ones: row 2, column
        // 3 gives 2 * 4294967296 + 3 = 8589934595. The range check above keeps negative numbers
        // out, whose sign bits would spill over the row's half.
        return cached(cells, quint64(row) << 32 | quint32(column),
                      [t, row, column] { return new Cell(t, row, column); });
    }

    // header does not look at visibility, so the title is given even while the header is hidden.
    QString columnDescription(int column) const override
    {
        QAccessibleInterface *section = header(Qt::Horizontal, column);
        return section ? section->text(QAccessible::Name) : QString();
    }
    // A row is described by its key cell, not by the vertical header. A key column outside the
    // table gives an empty text.
    QString rowDescription(int row) const override
    {
        QAccessibleInterface *key = cellAt(row, keyColumn());
        return key ? key->text(QAccessible::Name) : QString();
    }
    int columnCount() const override { return table()->columnCount(); }
    int rowCount() const override { return table()->rowCount(); }

    int selectedCellCount() const override { return selectedIndexes().size(); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> found;
        for (const QModelIndex &index : selectedIndexes()) {
            if (QAccessibleInterface *cell = cellAt(index.row(), index.column()))
                found.append(cell);
        }
        return found;
    }
    int selectedColumnCount() const override { return selectedColumns().size(); }
    int selectedRowCount() const override { return selectedRows().size(); }
    // The selection model lists a column here only when all its rows are selected; a single
    // selected cell does not count. selectedRows works the same way for rows.
    QList<int> selectedColumns() const override
    {
        QList<int> found;
        if (QItemSelectionModel *selection = table()->selectionModel()) {
            for (const QModelIndex &index : selection->selectedColumns())
                found.append(index.column());
        }
        return found;
    }
    QList<int> selectedRows() const override
    {
        QList<int> found;
        if (QItemSelectionModel *selection = table()->selectionModel()) {
            for (const QModelIndex &index : selection->selectedRows())
                found.append(index.row());
        }
        return found;
    }
    bool isColumnSelected(int column) const override
    {
        QItemSelectionModel *selection = table()->selectionModel();
        return selection && selection->isColumnSelected(column, QModelIndex());
    }
    bool isRowSelected(int row) const override
    {
        QItemSelectionModel *selection = table()->selectionModel();
        return selection && selection->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override { return select(row, QItemSelectionModel::Rows, true); }
    bool selectColumn(int column) override { return select(column, QItemSelectionModel::Columns, true); }
    bool unselectRow(int row) override { return select(row, QItemSelectionModel::Rows, false); }
    bool unselectColumn(int column) override { return select(column, QItemSelectionModel::Columns, false); }

    // Changed data keeps the cache, because a cell reads its item and widget afresh at each query.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // A cell's interface is bound to a row and a column: once rows or columns
        // come or go, the cells are made again when next asked for.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetCells();
    }

    int keyColumn() const { return table()->property(KeyColumnProperty).toInt(); }

    QAccessibleInterface *header(Qt::Orientation orientation, int section) const
    {
        QTableWidget *t = table();
        const int sections = orientation == Qt::Horizontal ? t->columnCount() : t->rowCount();
        if (section < 0 || section >= sections)
            return nullptr;
        // Each orientation has a map of its own, since column 2 and row 2 would otherwise share
        // the key 2.
        auto &map = orientation == Qt::Horizontal ? columnHeaders : rowHeaders;
        return cached(map, quint64(section),
                      [t, orientation, section] { return new HeaderCell(t, orientation, section); });
    }

private:
    using Cache = QHash<quint64, QAccessible::Id>;

    // Gives the interface stored under the key, or makes and registers one. The cache holds IDs
    // instead of pointers: if Qt has dropped an interface in the meantime, its ID finds nothing
    // and the entry is replaced, where a stored pointer would dangle.
    template <typename Make> static QAccessibleInterface *cached(Cache &cache, quint64 key, Make make)
    {
        const auto found = cache.constFind(key);
        if (found != cache.constEnd()) {
            if (QAccessibleInterface *iface = QAccessible::accessibleInterface(found.value()))
                return iface;
        }
        QAccessibleInterface *iface = make();
        // Registering hands the object over to Qt's accessibility cache, which keeps it until its
        // ID is deleted.
        cache.insert(key, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    // Deletes the interfaces themselves, not just the entries, so no pointer obtained from cellAt
    // or header may be used afterwards.
    void forgetCells()
    {
        for (Cache *cache : { &cells, &columnHeaders, &rowHeaders }) {
            for (QAccessible::Id id : qAsConst(*cache))
                QAccessible::deleteAccessibleInterface(id);
            cache->clear();
        }
    }

    QModelIndexList selectedIndexes() const
    {
        QItemSelectionModel *selection = table()->selectionModel();
        return selection ? selection->selectedIndexes() : QModelIndexList();
    }

    // Selects or deselects a whole row or column and returns whether the request could be passed
    // on. Rows and columns share it through the flag in what.
    bool select(int section, QItemSelectionModel::SelectionFlag what, bool on)
    {
        QTableWidget *t = table();
        QItemSelectionModel *selection = t->selectionModel();
        if (!selection || t->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // One index is enough, because the Rows or Columns flag widens it to the full line: row 4
        // is passed as (4, 0). A table without rows has no index (0, section), so selecting a
        // column there returns false.
        const QModelIndex index = what == QItemSelectionModel::Rows ? t->model()->index(section, 0)
                                                                    : t->model()->index(0, section);
        if (!index.isValid())
            return false;
        QItemSelectionModel::SelectionFlags flags
            = what | (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
        // The selection model does not know the view's selection mode. In single selection the
        // earlier choice must be cleared here, or both would stay selected.
        if (on && t->selectionMode() == QAbstractItemView::SingleSelection)
            flags |= QItemSelectionModel::Clear;
        selection->select(index, flags);
        return true;
    }

    // Mutable because the const lookups, such as child and cellAt, fill the caches on demand.
    mutable Cache cells;
    mutable Cache columnHeaders;
    mutable Cache rowHeaders;
};

QList<QAccessibleInterface *> Cell::columnHeaderCells() const
{
    // A hidden header is not among the table's children, so its section is not offered as a header
    // cell either.
    if (!isValid() || view->horizontalHeader()->isHidden())
        return {};
    TableInterface *owner = tableInterfaceOf(view);
    QAccessibleInterface *section = owner ? owner->header(Qt::Horizontal, column) : nullptr;
    return section ? QList<QAccessibleInterface *> { section } : QList<QAccessibleInterface *> {};
}

QList<QAccessibleInterface *> Cell::rowHeaderCells() const
{
    TableInterface *owner = isValid() ? tableInterfaceOf(view) : nullptr;
    if (!owner)
        return {};
    // The key column's cell acts as the row's header, whatever the vertical header shows. For a
    // cell in the key column this is the cell itself.
    QAccessibleInterface *key = owner->cellAt(row, owner->keyColumn());
    return key ? QList<QAccessibleInterface *> { key } : QList<QAccessibleInterface *> {};
}

TableInterface *tableInterfaceOf(QTableWidget *table)
{
    // The cast gives null when another interface answers for the table, as it does for one that
    // was never set up. Callers must check for that.
    return dynamic_cast<TableInterface *>(QAccessible::queryAccessibleInterface(table));
}

// The cell that holds a cell widget, or null.
QAccessibleInterface *cellOf(QWidget *widget)
{
    // A cell widget is a child of the table's viewport, and the viewport a child of the table. A
    // widget placed elsewhere gets null.
    QWidget *viewport = widget->parentWidget();
    auto *table = viewport ? qobject_cast<QTableWidget *>(viewport->parentWidget()) : nullptr;
    TableInterface *owner = table ? tableInterfaceOf(table) : nullptr;
    if (!owner)
        return nullptr;
    // Where the widget is laid out first; a row out of view is searched for.
    const QModelIndex at = table->indexAt(widget->geometry().center());
    // The position is only a guess and is confirmed by comparing the widget, since its geometry
    // may not match its cell at the moment.
    if (at.isValid() && table->cellWidget(at.row(), at.column()) == widget)
        return owner->cellAt(at.row(), at.column());
    // This can look at every cell, 16000 of them for 2000 rows of 8 columns, which is why the
    // position is tried first.
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->cellWidget(row, column) == widget)
                return owner->cellAt(row, column);
        }
    }
    return nullptr;
}

// A cell widget that only groups a row's controls: a part of its cell.
class GroupInterface : public QAccessibleWidget
{
public:
    explicit GroupInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Grouping)
    { }

    QAccessibleInterface *parent() const override
    {
        // The parent by widget would skip the cell, although Cell::child lists this widget. Going
        // through cellOf makes the way up match the way down; the usual parent serves while the
        // widget is in no cell.
        QAccessibleInterface *cell = cellOf(widget());
        return cell ? cell : QAccessibleWidget::parent();
    }

    // A press on the group is not offered: its controls are pressed themselves.
    QStringList actionNames() const override { return {}; }
};

// A cell widget that is a button of its own (a record's type, value or TTL,
// which opens the row's editor): a button inside its cell.
class ButtonInterface : public QAccessibleWidget
{
public:
    explicit ButtonInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    { }

    // The unchecked cast relies on markCellWidget, which gives the button kind only after testing
    // the widget's type.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }

    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *cell = cellOf(widget());
        return cell ? cell : QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        // An accessible name set on the button wins. Otherwise the caption is read without its
        // mnemonic marks, so "&Edit" becomes "Edit".
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text().remove(QLatin1Char('&')).trimmed();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The base class treats the button as a plain widget, so what is particular to a button is
        // added here.
        s.pressed = button()->isDown();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The press is put ahead of the widget's general actions, and a disabled button does not
        // offer it.
        if (button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            // Tested again because the button may have been disabled since the actions were
            // listed. The press then does nothing and is not passed on to the base class.
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// Called for objects of the whole program, so null is the usual answer and leaves the object to
// the other factories. Only widgets marked by this code get an interface from here.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *table = qobject_cast<QTableWidget *>(widget)) {
        if (table->property(KeyColumnProperty).isValid())
            return new TableInterface(table);
        return nullptr;
    }
    // Without the property this is an empty array, which equals neither kind. The comparisons are
    // by content, not by address.
    const QByteArray kind = widget->property(CellWidgetProperty).toByteArray();
    if (kind == GroupKind)
        return new GroupInterface(widget);
    if (kind == ButtonKind)
        return new ButtonInterface(static_cast<QAbstractButton *>(widget));
    return nullptr;
}

void installFactory()
{
    // The static is initialised on the first call only, so the factory is installed once however
    // many tables and cell widgets are set up.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

// An interface made for the object before (by Qt's factory) goes; the next query
// makes ours.
template <typename... Ours> void dropOtherInterface(QObject *object)
{
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(object);
    // Qt keeps one interface per object, so an earlier one would go on answering. The fold is true
    // if it is already one of the given types, and then it stays.
    if (made && !(dynamic_cast<Ours *>(made) || ...))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void TableAccessible::setUp(QTableWidget *table, int keyColumn)
{
    installFactory();
    // The factory and the property must both be in place before the next call, which queries the
    // table: if no interface exists yet, that query already makes the right one.
    table->setProperty(KeyColumnProperty, keyColumn);
    dropOtherInterface<TableInterface>(table);
}

void TableAccessible::markCellWidget(QWidget *cellWidget)
{
    // The direct children decide the kind, so a row's controls have to be put into the widget
    // before this call. A button that holds widgets counts as a group.
    const bool holdsWidgets
        = !cellWidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
    const char *kind = nullptr;
    if (holdsWidgets)
        kind = GroupKind;
    else if (qobject_cast<QAbstractButton *>(cellWidget))
        kind = ButtonKind;
    // A lone widget that is no button, such as a label, stays unmarked and keeps the interface it
    // has.
    if (!kind)
        return;
    installFactory();
    cellWidget->setProperty(CellWidgetProperty, QByteArray(kind));
    dropOtherInterface<GroupInterface, ButtonInterface>(cellWidget);
}
