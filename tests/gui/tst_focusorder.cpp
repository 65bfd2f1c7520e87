// The order in which Tab moves through each window: the order a user reads it
// in, a side column before the content beside it, then from the top, left
// before right. Each window, page, tab and box is tabbed through with real key
// presses from its first control; the accessible names of the focused controls
// must come in the expected order and wrap around to the first, and Shift+Tab
// must go the same way back. Rows made after the page (a second batch row, the
// record editor) must take their place in the order too. The dialogs are
// opened the way a user opens them: the zone import's through the file dialog,
// the restore window and the undo question from the history page.
#include "ActWhen.h"
#include "ChangeJournal.h"
#include "Globals.h"
#include "LiveCheckDialog.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MsgBox.h"
#include "ZoneFileActions.h"
#include "ZoneImportDialog.h"
#include "tst_login_fixture.h"

#include <QAccessible>
#include <QDialog>
#include <QFileDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

QString nameOf(QWidget *widget)
{
    if (!widget)
        return QStringLiteral("<nothing>");
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    const QString name = iface ? iface->text(QAccessible::Name).simplified() : QString();
    return name.isEmpty()
        ? QStringLiteral("<unnamed %1 %2>")
              .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
        : name;
}

// The names Tab (or Shift+Tab) reaches from the focused control, the focused one
// first, until the focus comes back to it or after `most` presses.
QStringList tabChain(bool backwards, int most)
{
    QWidget *first = QApplication::focusWidget();
    QStringList names { nameOf(first) };
    for (int i = 0; i < most && first; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QTest::keyClick(focused, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (QApplication::focusWidget() == first)
            return names;
        names << nameOf(QApplication::focusWidget());
    }
    names << QStringLiteral("<the focus did not come back>");
    return names;
}

// The shown control under `area` that Tab can reach and is read as `name`.
QWidget *control(QWidget *area, const QString &name)
{
    QList<QWidget *> widgets = area->findChildren<QWidget *>();
    for (QWidget *widget : qAsConst(widgets)) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && nameOf(widget) == name)
            return widget;
    }
    return nullptr;
}

// Tabs through from the control `expected` starts with; a problem line per
// direction that does not go as expected.
QStringList checkOrder(const QString &where, QWidget *area, const QStringList &expected)
{
    QWidget *start = control(area, expected.first());
    if (!start)
        return { QStringLiteral("%1: no control %2 to start from").arg(where, expected.first()) };
    start->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != start)
        return { QStringLiteral("%1: %2 does not take the focus").arg(where, expected.first()) };
    QStringList problems;
    const QStringList forwards = tabChain(false, expected.size() + 5);
    if (forwards != expected)
        problems << QStringLiteral("%1, Tab:\n      got      %2\n      expected %3")
                        .arg(where, forwards.join(QStringLiteral(" | ")),
                             expected.join(QStringLiteral(" | ")));
    QStringList back { expected.first() };
    for (int i = expected.size() - 1; i > 0; --i)
        back << expected.at(i);
    start->setFocus(Qt::TabFocusReason);
    const QStringList backwards = tabChain(true, expected.size() + 5);
    if (backwards != back)
        problems << QStringLiteral("%1, Shift+Tab:\n      got      %2\n      expected %3")
                        .arg(where, backwards.join(QStringLiteral(" | ")), back.join(QStringLiteral(" | ")));
    return problems;
}

QStringList names(const char *list)
{
    return QString::fromUtf8(list).split(QLatin1Char('|'));
}

} // namespace

class TestFocusOrder : public QObject
{
    Q_OBJECT

private slots:
    void tabFollowsReadingOrder();
};

void TestFocusOrder::tabFollowsReadingOrder()
{
    LoginFixture fixture;
    QVERIFY(fixture.startSandbox());
    // The change journal, as the program opens it: the history page's restore
    // window lists what it recorded.
    QTemporaryDir dir;
    ChangeJournal journal;
    QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.db"))));
    User::setChangeSink(&journal);
    QStringList problems;

    MainWindow login;
    g_loginWindow = &login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QApplication::setActiveWindow(&login);
    QVERIFY(QTest::qWaitForWindowActive(&login));
    problems << checkOrder(QStringLiteral("login window"), &login,
                           names("邮箱|密码|登 录|记住密码|注 册|忘记密码?|最小化|关闭|Zonary 网站"));

    signIn(login, fixture.sandbox->demoEmail(), fixture.sandbox->demoPassword(), false);
    MainWindow2 *window = signedInWindow();
    QVERIFY(window);
    MainWindow2Form *ui = window->ui;
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Each case shows its page (and waits for what the page loads), then is tabbed through.
    struct Case
    {
        const char *where;
        std::function<bool()> show;
        const char *expected;
    };
    auto page = [ui](QPushButton *navigation) {
        return [ui, navigation] {
            navigation->click();
            return ui->stackedWidget->currentWidget()->isVisible();
        };
    };
    auto batchTab = [ui](int tab, QPushButton *newRow) {
        return [ui, tab, newRow] {
            ui->commandLinkButton_2->click();
            ui->tabWidget_bat->setCurrentIndex(tab);
            // A second row, made after the page.
            if (newRow)
                newRow->click();
            return ui->tabWidget_bat->currentWidget()->isVisible();
        };
    };
    const Case cases[] = {
        { "domain list", page(ui->commandLinkButton),
          "分组列表|添加域名|刷新|搜索域名|域名列表|全选|删除|暂停|锁定|切换分组|批量作业" },
        { "batch jobs, add", batchTab(0, ui->pushButton_bataddnew),
          "要操作的域名|清空域名|添加解析|主机记录|A|线路|记录值|TTL|取消此行|主机记录|A|线路|记录值|TTL|"
          "取消此行|"
          "新增解析|开始添加" },
        { "batch jobs, edit", batchTab(1, nullptr),
          "要操作的域名|清空域名|修改解析|旧记录 主机记录|A|旧记录 线路|旧记录 记录值|新记录 "
          "主机记录|A|新记录 "
          "线路|新记录 记录值|TTL|取消此行|新增修改|开始修改" },
        { "batch jobs, delete", batchTab(2, nullptr),
          "要操作的域名|清空域名|删除解析|主机记录|A|线路|记录值|取消此行|新增删除|开始删除" },
        { "message center",
          [ui] {
              ui->commandLinkButton_6->click();
              ui->pushButton_chtab1->click();
              return QTest::qWaitFor([ui] { return ui->frame_loading4->isHidden(); });
          },
          "通知|公告|新闻|全部|未读|全部消息|全选|设为已读|全设已读|刷新" },
        { "message center, unread only",
          [ui] {
              ui->pushButton_chtab2->click();
              return ui->scrollArea_2->isVisible();
          },
          "通知|公告|新闻|全部|未读|未读消息|全选|设为已读|全设已读|刷新" },
        { "search", page(ui->commandLinkButton_search),
          "搜索文字|搜索|全部类型|全部线路|最小TTL|最大TTL|全部状态|全部分组|搜索结果|全选|暂停|启用|删除|"
          "新TTL|改TTL|新线路|改线路|查找的记录值文字|替换为|替换记录值" },
        { "history", page(ui->commandLinkButton_history),
          "按域名筛选|按批次筛选|全部结果|搜索主机记录或记录值|变更历史|刷新并确认|撤销所选|撤销整批|"
          "恢复已删除的"
          "记录|导出" },
        { "add domains",
          [ui] {
              ui->commandLinkButton->click();
              ui->stackedWidget->setCurrentWidget(ui->page_addDomain2);
              ui->stackedWidget_add->setCurrentWidget(ui->page_p_add1);
              return ui->page_p_add1->isVisible();
          },
          "要添加的域名|分组选择|确定|返回" },
        { "added domains",
          [ui] {
              ui->stackedWidget_add->setCurrentWidget(ui->page_p_add2);
              return ui->page_p_add2->isVisible();
          },
          "成功列表|失败列表|继续添加|取消" },
        { "record page",
          [ui] {
              ui->commandLinkButton->click();
              for (QPushButton *button : ui->tableWidget->findChildren<QPushButton *>()) {
                  if (button->text() == QLatin1String("bluefin.com")) {
                      button->click();
                      break;
                  }
              }
              return QTest::qWaitFor([ui] {
                  return ui->page_record->isVisible() && ui->tableR->rowCount() > 0
                      && ui->tableR->cellWidget(0, 0);
              });
          },
          "分组列表|后退|添加解析|刷新|检查生效|解析记录列表|全选|删除|暂停|批量作业|导出区域|导入区域|"
          "导出含 SOA 和 NS" },
        { "record page with a new record's editor",
          [ui] {
              ui->pushButton_15->click();
              return qobject_cast<QLineEdit *>(ui->tableR->cellWidget(0, 0)) != nullptr;
          },
          "分组列表|后退|添加解析|刷新|检查生效|解析记录列表|主机记录|A|记录值|线路|MX "
          "优先级|TTL|保存|取消|全选|删除|"
          "暂停|批量作业|导出区域|导入区域|导出含 SOA 和 NS" },
    };
    for (const Case &c : cases) {
        if (!c.show()) {
            problems << QStringLiteral("%1: not shown").arg(QLatin1String(c.where));
            continue;
        }
        QCoreApplication::processEvents();
        problems << checkOrder(QString::fromUtf8(c.where), window, names(c.expected));
    }

    // The zone import's preview: 导入区域, then a zone file chosen in the file
    // dialog as typed into its name field.
    const QString zonePath = dir.filePath(QStringLiteral("bluefin.zone"));
    {
        QFile zone(zonePath);
        QVERIFY(zone.open(QIODevice::WriteOnly));
        zone.write("$ORIGIN bluefin.com.\nfocus-order 300 IN TXT \"tab order\"\n");
    }
    bool fileChosen = false;
    ActWhen chooseFile(
        [] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return files && files->isVisible();
        },
        [&] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            auto *fileName = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!fileName) {
                files->reject();
                return;
            }
            fileChosen = true;
            fileName->setFocus();
            QTest::keyClicks(fileName, zonePath);
            QTest::keyClick(fileName, Qt::Key_Return);
        });
    ui->pushButton_zoneImport->click();
    QVERIFY(fileChosen);
    QPointer<ZoneImportDialog> import = window->zoneFileActions()->importDialog();
    QVERIFY(import && import->isVisible());
    QApplication::setActiveWindow(import);
    QVERIFY(QTest::qWaitForWindowActive(import));
    problems << checkOrder(QStringLiteral("zone import"), import, names("导入预览|成功|失败|应用|关闭"));
    import->close();
    QTRY_VERIFY(!import);

    // The history page's window that restores deleted records, with one deleted
    // record of the domain the record page shows.
    Domain *bluefin = g_user.domain2ptr(QStringLiteral("bluefin.com"));
    QVERIFY(bluefin);
    Record made;
    QVERIFY(g_user.addRecord(bluefin, QStringLiteral("192.0.2.31"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("focus-gone"), QStringLiteral("600"), QStringLiteral("10"),
                             &made));
    QVERIFY(g_user.delRecord(bluefin, made.recordID));
    ui->commandLinkButton_history->click();
    bool restoreSeen = false;
    ActWhen restore(
        [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            return dialog && dialog->objectName() == QLatin1String("dialog_restoreDeleted")
                && dialog->isVisible();
        },
        [&] {
            restoreSeen = true;
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            problems << checkOrder(QStringLiteral("restore deleted records"), dialog,
                                   names("已删除的记录|恢复|取消"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
    window->findChild<QPushButton *>(QStringLiteral("pushButton_historyRestore"))->click();
    QVERIFY(restoreSeen);

    // The question before undoing the newest change, answered with Esc.
    auto *history = window->findChild<QTableWidget *>(QStringLiteral("tableWidget_history"));
    QVERIFY(history && history->rowCount() > 0);
    history->setCurrentCell(0, 1);
    bool undoAsked = false;
    ActWhen undo(
        [] {
            auto *box = qobject_cast<MsgBox *>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        [&] {
            undoAsked = true;
            problems << checkOrder(QStringLiteral("undo question"), QApplication::activeModalWidget(),
                                   names("确定|取消"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
    window->findChild<QPushButton *>(QStringLiteral("pushButton_historyUndo"))->click();
    QVERIFY(undoAsked);

    // A box, as the quit question shows it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<MsgBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        problems << checkOrder(QStringLiteral("quit question"), box, names("确定|取消"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    poll.start(10);
    window->close();
    QTRY_VERIFY(!poll.isActive());

    // A dialog of its own: the live check's.
    LiveCheckDialog live(QStringLiteral("bluefin.com"));
    live.show();
    QVERIFY(QTest::qWaitForWindowExposed(&live));
    QApplication::setActiveWindow(&live);
    QVERIFY(QTest::qWaitForWindowActive(&live));
    problems << checkOrder(QStringLiteral("live check"), &live,
                           names("各服务器的检查结果|重新检查|停止|关闭"));
    live.hide();

    problems.removeAll(QString());
    for (const QString &problem : qAsConst(problems))
        qWarning().noquote() << problem;
    QVERIFY2(problems.isEmpty(), "Tab does not follow the reading order (listed above)");
    window->hide();
    User::setChangeSink(nullptr);
}

QTEST_MAIN(TestFocusOrder)
#include "tst_focusorder.moc"
