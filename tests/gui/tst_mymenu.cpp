/*
 * Checks that a menu installed as its own event filter triggers an entry with a submenu as soon as
 * it is pressed with the left button. One test presses entries of the open menu, the other calls
 * eventFilter() directly to see its return value; both count triggered signals.
 */
#include "MyMenu.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

class TestMyMenu : public QObject
{
    Q_OBJECT

private slots:
    void pressOnEntry_data();
    void pressOnEntry();
    void filterNeverConsumes();
};

void TestMyMenu::pressOnEntry_data()
{
    QTest::addColumn<bool>("filterInstalled");
    QTest::addColumn<bool>("withSubmenu");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("triggered");

    QTest::newRow("entry with submenu, left press") << true << true << int(Qt::LeftButton) << 1;
    QTest::newRow("entry with submenu, right press") << true << true << int(Qt::RightButton) << 0;
    // QMenu triggers a plain entry on release, and no release is sent here. A count of 1 would
    // mean the filter fires early and a full click triggers twice.
    QTest::newRow("plain entry waits for the release") << true << false << int(Qt::LeftButton) << 0;
    QTest::newRow("menu not filtering itself") << false << true << int(Qt::LeftButton) << 0;
}

void TestMyMenu::pressOnEntry()
{
    QFETCH(bool, filterInstalled);
    QFETCH(bool, withSubmenu);
    QFETCH(int, button);
    QFETCH(int, triggered);

    MyMenu menu;
    menu.addAction(QStringLiteral("默认"));
    QAction *entry = menu.addAction(QStringLiteral("电信"));
    QMenu submenu;
    submenu.addAction(QStringLiteral("北京电信"));
    // Unless attached here, the submenu stays unused and the entry is a plain one.
    if (withSubmenu)
        entry->setMenu(&submenu);
    if (filterInstalled)
        menu.installEventFilter(&menu);
    QSignalSpy entrySpy(entry, &QAction::triggered);
    QSignalSpy menuSpy(&menu, &QMenu::triggered);

    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QRect area = menu.actionGeometry(entry);
    QVERIFY(area.isValid());
    QTest::mousePress(&menu, Qt::MouseButton(button), Qt::NoModifier, area.center());

    QCOMPARE(entrySpy.count(), triggered);
    QCOMPARE(menuSpy.count(), triggered);
}

void TestMyMenu::filterNeverConsumes()
{
    MyMenu menu;
    QAction *entry = menu.addAction(QStringLiteral("线路"));
    QMenu submenu;
    entry->setMenu(&submenu);
    menu.popup(QPoint(50, 50));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QPoint at = menu.actionGeometry(entry).center();

    QSignalSpy spy(entry, &QAction::triggered);
    QMouseEvent press(QEvent::MouseButtonPress, at, menu.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Returning false lets QMenu handle the press as well, so the filter adds the trigger without
    // replacing the menu's own behaviour.
    QVERIFY(!menu.eventFilter(&menu, &press));
    QCOMPARE(spy.count(), 1);

    // Events of other objects are left alone.
    QObject other;
    QVERIFY(!menu.eventFilter(&other, &press));
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestMyMenu)
#include "tst_mymenu.moc"
