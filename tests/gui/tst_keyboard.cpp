// The client without a mouse: signing in, finding and opening a domain, editing a
// record and saving it with Enter, cancelling an edit with Esc, copying a row, and
// the window's shortcuts, all through key presses to the focused widget. No mouse
// event reaches the program.
#include "DomainListPage.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordTable.h"
#include "tst_login_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// Counts the mouse presses and clicks the application sees.
class MouseWatch : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focused();
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClick(target, key, modifiers);
}

void type(const QString &text)
{
    QWidget *target = focused();
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClicks(target, text);
}

// Presses Tab until the wanted widget has the focus, at most a few times.
bool tabTo(QWidget *wanted, int most = 12)
{
    for (int i = 0; i < most && focused() != wanted; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    return focused() == wanted;
}

QList<Record> serverRecords(const Domain *dm)
{
    Domain probe;
    probe.domainsID = dm->domainsID;
    probe.nsGroupID = dm->nsGroupID;
    probe.taocan = dm->taocan;
    g_user.getRecord(&probe);
    return probe.records;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void signInAndEditARecordWithoutTheMouse();
};

void TestKeyboard::signInAndEditARecordWithoutTheMouse()
{
    LoginFixture fixture;
    QVERIFY(fixture.startSandbox());
    MouseWatch mouse;
    qApp->installEventFilter(&mouse);

    MainWindow login;
    g_loginWindow = &login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QApplication::setActiveWindow(&login);
    QVERIFY(QTest::qWaitForWindowActive(&login));

    // E-mail, Tab, password, Enter.
    QCOMPARE(focused(), child<QLineEdit>(login, "lineEdit"));
    type(fixture.sandbox->demoEmail());
    press(Qt::Key_Tab);
    QCOMPARE(focused(), child<QLineEdit>(login, "lineEdit_2"));
    type(fixture.sandbox->demoPassword());
    press(Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([] { return g_mainWindow && g_mainWindow->isVisible() && !g_user.tableBuilding; },
                            20000));
    MainWindow2 *window = g_mainWindow;
    MainWindow2Form *ui = window->ui;
    QVERIFY(QTest::qWaitFor([ui] { return ui->tableWidget->cellWidget(0, 0) && ui->frame_dm->isHidden(); },
                            20000));
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Ctrl+F finds the domain, Esc clears the search, Tab goes on to the table.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(focused(), ui->lineEdit_search);
    type(QStringLiteral("zzz-none"));
    press(Qt::Key_Escape);
    QCOMPARE(ui->lineEdit_search->text(), QString());
    type(QStringLiteral("bluefin.com"));
    QTRY_COMPARE(ui->tableWidget->rowCount(), 1);
    QVERIFY(tabTo(ui->tableWidget, 1));
    QCOMPARE(ui->tableWidget->currentRow(), 0);
    QVERIFY(ui->tableWidget->findChild<QFrame *>(QStringLiteral("currentRowFrame"))->isVisible());

    // Ctrl+C copies the domain; Enter opens its records, which take the focus.
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bluefin.com"));
    press(Qt::Key_Return);
    QTRY_COMPARE(ui->stacked_3->currentWidget(), ui->page_record);
    QTRY_VERIFY(ui->tableR->rowCount() > 0 && ui->tableR->cellWidget(0, 0));
    QCOMPARE(focused(), ui->tableR);
    Domain *dm = g_user.domain2ptr(QStringLiteral("bluefin.com"));
    QVERIFY(dm);

    // Down to the second row; Ctrl+C gives host, type, line, value and TTL.
    press(Qt::Key_Down);
    QCOMPARE(ui->tableR->currentRow(), 1);
    const int recordID = ui->tableR->verticalHeaderItem(1)->data(RecordTable::RecordIDRole).toInt();
    const Record *before = nullptr;
    for (const Record &r : qAsConst(dm->records)) {
        if (r.recordID == recordID)
            before = &r;
    }
    QVERIFY(before);
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringList({ before->record, before->type, before->viewName, before->value,
                           QString::number(before->TTL) })
                 .join(QLatin1Char('\t')));
    const QString oldValue = before->value;

    // Enter opens the row's editor; Esc leaves it unchanged, and nothing is sent.
    const int modifyRequests = fixture.requestsTo(QStringLiteral("/api/record/modify/"));
    press(Qt::Key_Return);
    auto *hostField = qobject_cast<QLineEdit *>(ui->tableR->cellWidget(1, RecordTable::Host));
    QVERIFY(hostField);
    QCOMPARE(focused(), hostField);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!qobject_cast<QLineEdit *>(ui->tableR->cellWidget(1, RecordTable::Host)));
    QCOMPARE(focused(), ui->tableR);
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/modify/")), modifyRequests);

    // Enter again, Tab to the value, a new value, Enter saves it.
    press(Qt::Key_Return);
    auto *valueField = qobject_cast<QLineEdit *>(ui->tableR->cellWidget(1, RecordTable::Value));
    QVERIFY(valueField);
    QVERIFY(tabTo(valueField));
    QCOMPARE(valueField->text(), oldValue);
    press(Qt::Key_A, Qt::ControlModifier);
    const QString newValue = QStringLiteral("www.example.net");
    type(newValue);
    press(Qt::Key_Return);
    QTRY_VERIFY(!qobject_cast<QLineEdit *>(ui->tableR->cellWidget(1, RecordTable::Value)));
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/modify/")), modifyRequests + 1);
    QCOMPARE(focused(), ui->tableR);
    bool saved = false;
    for (const Record &r : serverRecords(dm)) {
        if (r.recordID == recordID)
            saved = r.value == newValue;
    }
    QVERIFY2(saved, "the service does not hold the new value");
    auto *valueButton = qobject_cast<QPushButton *>(ui->tableR->cellWidget(1, RecordTable::Value));
    QVERIFY(valueButton);
    QCOMPARE(valueButton->text(), newValue);

    // F5 reloads the records; Alt+2 shows the batch jobs, Alt+1 the domains.
    const int listRequests = fixture.requestsTo(QStringLiteral("/api/record/list/"));
    QTest::keyClick(window, Qt::Key_F5);
    QTRY_VERIFY(fixture.requestsTo(QStringLiteral("/api/record/list/")) > listRequests);
    QTest::keyClick(window, Qt::Key_2, Qt::AltModifier);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_bat3);
    QTest::keyClick(window, Qt::Key_1, Qt::AltModifier);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_domain);

    QCOMPARE(mouse.presses, 0);
    qApp->removeEventFilter(&mouse);
    window->hide();
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
