#include "IdTable.h"

#include "TableAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>

IdTable::IdTable(QTableWidget *table, QObject *parent)
    : QObject(parent)
    , table(table)
{
    TableAccessible::setUp(table);
}

void IdTable::clear(bool keepChecks)
{
    table->clearContents();
    table->setRowCount(0);
    ids.clear();
    rows.clear();
    boxes.clear();
    if (!keepChecks)
        checked.clear();
}

void IdTable::appendRows(const QVector<int> &newIDs)
{
    const int first = ids.size();
    table->setRowCount(first + newIDs.size());
    ids.reserve(first + newIDs.size());
    rows.reserve(first + newIDs.size());
    for (int k = 0; k < newIDs.size(); ++k) {
        ids.append(newIDs.at(k));
        if (newIDs.at(k) != 0)
            rows.insert(newIDs.at(k), first + k);
    }
}

void IdTable::insertRow(int row, int id)
{
    row = qBound(0, row, ids.size());
    table->insertRow(row);
    ids.insert(row, id);
    reindexFrom(row);
}

void IdTable::removeRow(int row)
{
    if (row < 0 || row >= ids.size())
        return;
    const int id = ids.at(row);
    rows.remove(id);
    boxes.remove(id);
    ids.remove(row);
    table->removeRow(row);
    reindexFrom(row);
}

void IdTable::setRowID(int row, int id)
{
    if (row < 0 || row >= ids.size())
        return;
    rows.remove(ids.at(row));
    ids[row] = id;
    if (id != 0)
        rows.insert(id, row);
}

void IdTable::reindexFrom(int row)
{
    for (int r = row; r < ids.size(); ++r) {
        if (ids.at(r) != 0)
            rows.insert(ids.at(r), r);
    }
}

void IdTable::setChecked(int id, bool on)
{
    if (id == 0)
        return;
    if (on)
        checked.insert(id);
    else
        checked.remove(id);
    if (QCheckBox *box = boxes.value(id))
        box->setChecked(on);
}

void IdTable::setAllChecked(bool on)
{
    if (on) {
        for (int id : qAsConst(ids)) {
            if (id != 0)
                checked.insert(id);
        }
    } else {
        for (int id : qAsConst(ids))
            checked.remove(id);
    }
    // Only the rows whose widgets exist have a box to show it.
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
        if (QCheckBox *box = it.value())
            box->setChecked(on);
    }
}

void IdTable::forgetChecksNotShown()
{
    for (auto it = checked.begin(); it != checked.end();) {
        if (rows.contains(*it))
            ++it;
        else
            it = checked.erase(it);
    }
}

QList<int> IdTable::checkedIDs() const
{
    QList<int> found;
    if (checked.isEmpty())
        return found;
    for (int id : ids) {
        if (id != 0 && checked.contains(id))
            found.append(id);
    }
    return found;
}

void IdTable::attachCheckBox(int id, QCheckBox *box)
{
    if (!box)
        return;
    box->setChecked(isChecked(id));
    boxes.insert(id, box);
    connect(box, &QCheckBox::toggled, this, [this, id, guard = QPointer<QCheckBox>(box)](bool on) {
        // A box of a row that was rebuilt since no longer speaks for the ID.
        if (boxes.value(id) != guard)
            return;
        if (on)
            checked.insert(id);
        else
            checked.remove(id);
    });
}

bool IdTable::hasWidgets(int row) const
{
    return table->cellWidget(row, 0) != nullptr;
}

void IdTable::makeRows(int from, int to)
{
    if (!rowMaker)
        return;
    from = qMax(from, 0);
    to = qMin(to, ids.size() - 1);
    int due = 0;
    for (int row = from; row <= to && due < ManyRows; ++row) {
        if (ids.at(row) != 0 && !hasWidgets(row))
            ++due;
    }
    if (due == 0)
        return;
    // Each cell widget shown in a visible view, with the pointer over the window,
    // makes Qt ask the window system where the pointer is (a round trip to the X
    // server, for the enter and leave events the new widget might owe). Shown in
    // a hidden viewport they cost nothing, and showing the viewport again asks
    // once. Not while the keyboard focus is in the view (hiding would move it)
    // nor while assistive technology listens (it would hear the table vanish).
    QWidget *viewport = table->viewport();
    const bool hideWhileMaking = due >= ManyRows && viewport->isVisible() && !QAccessible::isActive()
        && !viewport->isAncestorOf(QApplication::focusWidget());
    if (hideWhileMaking)
        viewport->hide();
    for (int row = from; row <= to; ++row) {
        const int id = ids.at(row);
        if (id != 0 && !hasWidgets(row))
            rowMaker(row, id);
    }
    if (hideWhileMaking)
        viewport->show();
}

void IdTable::makeDueRows(bool onlyInView)
{
    const int lastRow = ids.size() - 1;
    if (lastRow < 0)
        return;
    int firstInView = table->rowAt(0);
    int lastInView = table->rowAt(table->viewport()->height() - 1);
    if (firstInView < 0)
        firstInView = 0;
    if (lastInView < 0)
        lastInView = lastRow;
    if (onlyInView) {
        makeRows(firstInView, lastInView);
        return;
    }
    makeRows(0, qMin(lastRow, MadeFirst - 1));
    makeRows(firstInView, qMin(lastRow, lastInView + MadeBeyondView));
}
