// The client without a mouse: signing in, finding and opening a domain, editing a
// record and saving it with Enter, cancelling an edit with Esc, copying a row, the
// window's shortcuts, a batch job, a setting and signing out, all through key
// presses to the focused widget. No mouse event reaches the program.
#include "BatchPage.h"
#include "DomainListPage.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "RecordTable.h"
#include "tst_login_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QTabWidget>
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
    for (int i = 0; i < most && focused() && focused() != wanted; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    return wanted && focused() == wanted;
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

private:
    void runABatchJob(LoginFixture &fixture, MainWindow2 *window);
    void toggleASettingAndSignOut(LoginFixture &fixture, MainWindow2 *window, MainWindow &login);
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
    MainWindow2 *window = signedInWindow();
    QVERIFY(window);
    MainWindow2Form *ui = window->ui;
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

    runABatchJob(fixture, window);
    if (QTest::currentTestFailed())
        return;
    toggleASettingAndSignOut(fixture, window, login);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(mouse.presses, 0);
    qApp->removeEventFilter(&mouse);
}

// Alt+2, the domain list, Tab into the add tab's row, host and value, Tab to
// "开始添加" and Enter: the service gets the record, the success list says so.
void TestKeyboard::runABatchJob(LoginFixture &fixture, MainWindow2 *window)
{
    MainWindow2Form *ui = window->ui;
    QTest::keyClick(window, Qt::Key_2, Qt::AltModifier);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_bat3);
    QCOMPARE(ui->tabWidget_bat->currentWidget(), ui->tab_batadd);
    QVERIFY(tabTo(ui->plainTextEdit_2, 40));
    type(QStringLiteral("bluefin.com"));
    press(Qt::Key_Return);
    type(QStringLiteral("no-such-domain.example"));

    BatchRowGrid *rows = window->batchPage()->rows(BatchKind::Add);
    QCOMPARE(rows->count(), 1);
    const QPointer<QLineEdit> host = rows->row(0).host;
    const QPointer<QLineEdit> value = rows->row(0).value;
    // Tab leaves the domain list (a tab character means nothing in it).
    QVERIFY(tabTo(host, 40));
    QVERIFY(!ui->plainTextEdit_2->toPlainText().contains(QLatin1Char('\t')));
    type(QStringLiteral("kb-batch"));
    QVERIFY(tabTo(value));
    type(QStringLiteral("192.0.2.77"));

    const int creates = fixture.requestsTo(QStringLiteral("/api/record/create/"));
    QVERIFY(tabTo(ui->pushButton_dobatadd, 40));
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!window->batchPage()->isRunning(BatchKind::Add), 20000);
    QCOMPARE(ui->stackedWidget_batadd->currentWidget(), ui->page_batadd2);
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/create/")), creates + 1);
    const QString succeeded = ui->textEdit_7->toPlainText();
    QVERIFY2(succeeded.contains(QStringLiteral("kb-batch.bluefin.com"))
                 && succeeded.contains(QStringLiteral("成功")),
             qPrintable(succeeded));
    QVERIFY2(ui->textEdit_6->toPlainText().contains(QStringLiteral("找不到域名 no-such-domain.example")),
             qPrintable(ui->textEdit_6->toPlainText()));
    Domain *dm = g_user.domain2ptr(QStringLiteral("bluefin.com"));
    QVERIFY(dm);
    bool added = false;
    for (const Record &r : serverRecords(dm))
        added = added
            || (r.record == QLatin1String("kb-batch") && r.type == QLatin1String("A")
                && r.value == QLatin1String("192.0.2.77"));
    QVERIFY2(added, "the service does not hold the batch job's record");

    // "返回继续" with Space gives the tab its empty row again.
    QVERIFY(tabTo(ui->pushButton_43, 40));
    press(Qt::Key_Space);
    QCOMPARE(ui->stackedWidget_batadd->currentWidget(), ui->page_batadd1);
    QCOMPARE(rows->count(), 1);
}

// Alt+6, Tab to the remember-password switch, Space turns it over and the store
// follows; Tab to "注销", Enter, the question answered with Enter: the login window
// is back on its first tab.
void TestKeyboard::toggleASettingAndSignOut(LoginFixture &fixture, MainWindow2 *window, MainWindow &login)
{
    MainWindow2Form *ui = window->ui;
    QTest::keyClick(window, Qt::Key_6, Qt::AltModifier);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_accOpt);
    const bool remembered = ui->pushButton_34->isChecked();
    QCOMPARE(fixture.settings.contains(QStringLiteral("pwd")), remembered);
    QVERIFY(tabTo(ui->pushButton_34, 40));
    press(Qt::Key_Space);
    QCOMPARE(ui->pushButton_34->isChecked(), !remembered);
    QCOMPARE(fixture.settings.contains(QStringLiteral("pwd")), !remembered);
    press(Qt::Key_Return);
    QCOMPARE(ui->pushButton_34->isChecked(), remembered);
    QCOMPARE(fixture.settings.contains(QStringLiteral("pwd")), remembered);

    // Cancelled with Esc first: nothing changes.
    QVERIFY(tabTo(ui->pushButton_18, 40));
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Escape);
    press(Qt::Key_Return);
    QVERIFY(box.wait());
    QCOMPARE(box.title(), QStringLiteral("注销确认"));
    QVERIFY(window->isVisible());
    QVERIFY(!login.isVisible());
    // The window manager gives the window back its activation once the box is gone.
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(focused(), ui->pushButton_18);

    box.answerNext(ModalBoxHelper::Enter);
    press(Qt::Key_Space);
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("确定注销当前账户吗?"));
    QTRY_VERIFY(login.isVisible());
    QVERIFY(!window->isVisible());
    QCOMPARE(login.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->currentIndex(), 0);

    // The WeChat sign-in and back, from the e-mail field: Ctrl+Tab, Ctrl+Shift+Tab.
    QApplication::setActiveWindow(&login);
    QVERIFY(QTest::qWaitForWindowActive(&login));
    child<QLineEdit>(login, "lineEdit")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(login.weChatPageCurrent());
    QTest::keyClick(focused() ? focused() : static_cast<QWidget *>(&login), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!login.weChatPageCurrent());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
