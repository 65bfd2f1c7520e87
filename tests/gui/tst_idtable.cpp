// The list pages' table class: its row <-> ID index through inserts and removals,
// and checks that belong to IDs, not to the widgets of a row.
#include "IdTable.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class TestIdTable : public QObject
{
    Q_OBJECT

private slots:
    void indexFollowsInsertsAndRemovals();
    void checksBelongToIDs();
    void rowsAreMadeWhenDue();
    void rowsMadeAtOnceKeepTheViewAndFocus();
};

void TestIdTable::indexFollowsInsertsAndRemovals()
{
    QTableWidget widget(0, 2);
    IdTable table(&widget);
    table.appendRows({ 11, 12, 13, 14 });
    table.insertRow(0, 0); // a row without an entity, as a new record is
    table.removeRow(table.rowOf(12));
    table.insertRow(2, 15);

    const QList<int> expected { 0, 11, 15, 13, 14 };
    QCOMPARE(table.rowCount(), expected.size());
    QCOMPARE(widget.rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(table.idAt(row), expected.at(row));
        if (expected.at(row) != 0)
            QCOMPARE(table.rowOf(expected.at(row)), row);
    }
    QCOMPARE(table.rowOf(12), -1);
    QCOMPARE(table.rowOf(0), -1);
    table.setRowID(0, 16);
    QCOMPARE(table.rowOf(16), 0);
    QCOMPARE(table.idAt(99), 0);
}

void TestIdTable::checksBelongToIDs()
{
    QTableWidget widget(0, 1);
    IdTable table(&widget);
    table.appendRows({ 1, 2, 3 });
    table.insertRow(1, 0);

    // Checked without any widget; a box attached later shows it.
    table.setChecked(3, true);
    QCheckBox first;
    table.attachCheckBox(3, &first);
    QVERIFY(first.isChecked());
    first.click();
    QVERIFY(!table.isChecked(3));

    // A rebuilt row's new box speaks for the ID; the old one no longer does.
    QCheckBox rebuilt;
    table.attachCheckBox(3, &rebuilt);
    first.click();
    QVERIFY(!table.isChecked(3));
    rebuilt.click();
    QVERIFY(table.isChecked(3));

    table.setAllChecked(true);
    QCOMPARE(table.checkedIDs(), (QList<int> { 1, 2, 3 }));
    QVERIFY(rebuilt.isChecked());
    table.setChecked(0, true); // a row without an entity cannot be checked
    QCOMPARE(table.checkedIDs(), (QList<int> { 1, 2, 3 }));

    // Kept through a rebuild, for the IDs that come back, in their new order.
    table.clear(true);
    QVERIFY(table.checkedIDs().isEmpty());
    table.appendRows({ 3, 4, 1 });
    QCOMPARE(table.checkedIDs(), (QList<int> { 3, 1 }));
    table.forgetChecksNotShown();
    QVERIFY(!table.isChecked(2));
    table.clear(false);
    table.appendRows({ 3, 4, 1 });
    QVERIFY(table.checkedIDs().isEmpty());
}

void TestIdTable::rowsAreMadeWhenDue()
{
    constexpr int Rows = 500;
    QTableWidget widget(0, 1);
    widget.resize(300, 400);
    widget.show();
    IdTable table(&widget);
    QList<int> made;
    table.setRowMaker([&](int row, int id) {
        made << id;
        auto *box = new QCheckBox;
        widget.setCellWidget(row, 0, box);
        table.attachCheckBox(id, box);
    });
    QVector<int> ids;
    for (int i = 1; i <= Rows; ++i)
        ids << 1000 + i;
    table.appendRows(ids);
    table.setAllChecked(true);
    table.makeDueRows();
    QCOMPARE(made.size(), IdTable::MadeFirst);
    QVERIFY(!table.hasWidgets(Rows - 1));

    widget.scrollToBottom();
    table.makeDueRows();
    QVERIFY(table.hasWidgets(Rows - 1));
    QVERIFY(made.size() < Rows);
    auto *last = qobject_cast<QCheckBox *>(widget.cellWidget(Rows - 1, 0));
    QVERIFY(last && last->isChecked());
    QCOMPARE(table.checkedIDs().size(), Rows);
    // Made once: a second pass over the same rows makes nothing.
    const int count = made.size();
    table.makeDueRows();
    QCOMPARE(made.size(), count);
}

// Many rows made at once are made out of the window system's sight (the view is
// hidden meanwhile); what the user has is kept: the view and its rows shown, the
// keyboard focus on a row's widget.
void TestIdTable::rowsMadeAtOnceKeepTheViewAndFocus()
{
    constexpr int Rows = 60;
    QTableWidget widget(0, 1);
    widget.resize(300, 400);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    IdTable table(&widget);
    table.setRowMaker(
        [&](int row, int id) { widget.setCellWidget(row, 0, new QPushButton(QString::number(id))); });
    QVector<int> ids;
    for (int i = 1; i <= Rows; ++i)
        ids << i;
    table.appendRows(ids);
    table.makeDueRows();
    QVERIFY(widget.viewport()->isVisible());
    auto *third = qobject_cast<QPushButton *>(widget.cellWidget(2, 0));
    QVERIFY(third && third->isVisible());

    // With the focus on a row's widget, more rows made keep it there.
    third->setFocus();
    QVERIFY(third->hasFocus());
    QVector<int> more;
    for (int i = Rows + 1; i <= 2 * Rows; ++i)
        more << i;
    table.appendRows(more);
    widget.scrollToBottom();
    table.makeDueRows();
    QVERIFY(table.hasWidgets(2 * Rows - 1));
    QVERIFY(widget.cellWidget(2 * Rows - 1, 0)->isVisible());
    QVERIFY(third->hasFocus());
}

QTEST_MAIN(TestIdTable)
#include "tst_idtable.moc"
