#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>

class QCheckBox;
class QTableWidget;

// A table of entities, one row per service ID, over a form's QTableWidget.
//
// It owns, in one place, what every list page needs beside its cell widgets:
// - the row <-> ID index (a hash: finding a row never walks the table);
// - the check of each ID, kept here whether or not the row's widgets exist, so
//   that a row rebuilt, scrolled to or not yet made shows the check the user gave
//   it, and "the checked IDs" come from here and nowhere else;
// - lazy rows: a long table makes the cell widgets of a row only when the row is
//   due (the first rows, and the rows in view with a few beyond), through the
//   page's row maker. Every cell widget marked for repainting costs a walk over
//   all the cell widgets above it at the next paint, so a table of thousands of
//   widget rows slows down with every row.
//
// Assistive technology reads the table through TableAccessible: its cells with
// their column and the row's first cell, the cell widgets as the cells' children.
//
// A row without an entity (a new record being typed in) has ID 0; it is in the
// table but not in the index and cannot be checked. Rows are added and removed
// only through this class, so that the index always matches the table.
class IdTable : public QObject
{
    Q_OBJECT

public:
    // Rows whose widgets are made at once, and rows made beyond the view.
    static constexpr int MadeFirst = 100;
    static constexpr int MadeBeyondView = 10;
    // Rows made at once from which the view is hidden while they are made.
    static constexpr int ManyRows = 4;

    // Makes the cell widgets of a row that shows the entity `id`.
    using RowMaker = std::function<void(int row, int id)>;

    IdTable(QTableWidget *table, QObject *parent = nullptr);

    QTableWidget *widget() const { return table; }
    void setRowMaker(RowMaker maker) { rowMaker = std::move(maker); }

    // ---- rows
    int rowCount() const { return ids.size(); }
    // The row showing id, or -1.
    int rowOf(int id) const { return rows.value(id, -1); }
    // The ID a row shows (0 for a row without an entity or out of range).
    int idAt(int row) const { return row >= 0 && row < ids.size() ? ids.at(row) : 0; }
    bool contains(int id) const { return rows.contains(id); }
    // Empties the table. The checks of the IDs are forgotten unless kept; kept
    // checks come back with their rows.
    void clear(bool keepChecks);
    // Grows the table by one row per ID, at once.
    void appendRows(const QVector<int> &newIDs);
    void insertRow(int row, int id);
    void removeRow(int row);
    // Gives an existing row (a row without an entity, say) the entity `id`.
    void setRowID(int row, int id);

    // ---- checks
    bool isChecked(int id) const { return checked.contains(id); }
    void setChecked(int id, bool on);
    // Checks or unchecks every row of the table that shows an entity.
    void setAllChecked(bool on);
    // Forgets the checks of IDs the table does not show.
    void forgetChecksNotShown();
    // The checked IDs of the table's rows, from the top.
    QList<int> checkedIDs() const;
    // The row's check box: shows the ID's check and keeps it when it is toggled.
    void attachCheckBox(int id, QCheckBox *box);

    // ---- lazy rows
    // Makes the widgets of the due rows that have none; with onlyInView, just the
    // rows in view (before the first paint of a new table).
    void makeDueRows(bool onlyInView = false);
    void makeRows(int from, int to);
    bool hasWidgets(int row) const;

private:
    void reindexFrom(int row);

    QTableWidget *const table;
    RowMaker rowMaker;
    QVector<int> ids;
    QHash<int, int> rows;
    QSet<int> checked;
    QHash<int, QPointer<QCheckBox>> boxes;
};
