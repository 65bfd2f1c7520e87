// "检查生效" on the record page, against PowerDNS servers fed by the test's own
// sandbox: a record edited in the window is reported served; a whole-page check
// with a secondary that lags (then is fed) and a server that never answers, while
// the window keeps working.

#include "AddDomainPage.h"
#include "BatchPage.h"
#include "BatchRowGrid.h"
#include "DnsLookup.h"
#include "LaggingZones.h"
#include "LiveCheckActions.h"
#include "LiveCheckDialog.h"
#include "ModalBoxHelper.h"
#include "PowerDnsServer.h"
#include "SimulatedTime.h"
#include "ZoneFileActions.h"
#include "ZoneImportDialog.h"
#include "tst_records_fixture.h"

#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUdpSocket>

namespace {
// Column index passed to the fixture's button() and field() to reach the value cell of a record
// row.
constexpr int Value = 2;
// Bounds for real DNS answers, not timings.
constexpr int AnswerWaitMs = 30000;
} // namespace

class TestLiveCheckPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editedRecordReportedServed();
    void laggingAndSilentServers();
    void batchEditThenCheck();
    void addedDomainsThenCheck();
    void zoneImportThenCheck();

private:
    // Asks the window anew at each call. The result turns null once a closed dialog is gone, so a
    // pointer kept from an earlier check must not be used after closing.
    LiveCheckDialog *dialog() const { return fixture.window->liveCheckActions()->dialog(); }
    // The row of the check's table whose label starts with this text.
    int checkRow(const QString &label) const;

    RecordPageFixture fixture;
    // Filled in initTestCase() instead of a constructor, because the server needs the database
    // path of a sandbox that is already running.
    QScopedPointer<PowerDnsServer> primary;
};

// A failure here makes Qt Test skip every test slot, so the slots can use the fixture and the
// primary server without checking them again.
void TestLiveCheckPage::initTestCase()
{
    QVERIFY2(!PowerDnsServer::program().isEmpty(), "pdns_server is not installed (scripts/bootstrap)");
    QVERIFY(fixture.start());
    primary.reset(new PowerDnsServer(fixture.sandbox->dnsDatabase()));
    QVERIFY2(primary->start(), qPrintable(primary->log()));
}

void TestLiveCheckPage::cleanupTestCase()
{
    // The server list is set through a static function and outlasts the slot that set it. Each
    // slot sets its own list before it opens a check; the last one is cleared here.
    LiveCheck::setServerList(QString());
    fixture.stop();
}

int TestLiveCheckPage::checkRow(const QString &label) const
{
    const QList<LiveCheck::Record> &records = dialog()->check()->records();
    for (int r = 0; r < records.size(); ++r) {
        if (records.at(r).label.startsWith(label))
            return r;
    }
    return -1;
}

void TestLiveCheckPage::editedRecordReportedServed()
{
    // With one server in the list the results have a single column, 0, and the status text below
    // counts one server.
    LiveCheck::setServerList(primary->address());
    QVERIFY(fixture.open(RecordPageFixture::freeDomain()));
    int row = fixture.rowOfValue(QStringLiteral("198.51.100.10"));
    QVERIFY(row >= 0);
    fixture.button(row, Value)->click();
    fixture.field(row, Value)->setText(QStringLiteral("198.51.100.99"));
    // In place before the save, so that a message box raised by it would be counted; a clean save
    // raises none.
    ModalBoxHelper boxes;
    fixture.editButton(row, QStringLiteral("保存"))->click();
    QCOMPARE(boxes.count(), 0);
    // dig sees it within a second.
    QTRY_VERIFY_WITH_TIMEOUT(dnsLookup(primary->port(), QStringLiteral("bluefin.com"), QStringLiteral("A"))
                                 .records.contains(QStringLiteral("198.51.100.99")),
                             1000);

    // The row is searched again by its new value, since the old value that located it has been
    // replaced.
    row = fixture.rowOfValue(QStringLiteral("198.51.100.99"));
    QPushButton *check = fixture.actionButton(row, QStringLiteral(" 检查生效"));
    QVERIFY(check);
    // The accessible name carries host, type and value, so that the buttons of different rows can
    // be told apart.
    QCOMPARE(check->accessibleName(), QStringLiteral("检查生效 @ A 198.51.100.99"));
    check->click();
    QVERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("检查生效 - bluefin.com"));
    // Answers arrive through the event loop, so the test polls until the check ends before it
    // reads any result.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog()->check()->isRunning(), AnswerWaitMs);
    QCOMPARE(dialog()->check()->records().size(), 1);
    QVERIFY(dialog()->check()->records().first().label.contains(QStringLiteral("198.51.100.99")));
    QCOMPARE(dialog()->cellText(0, 0), QStringLiteral("已生效"));
    QCOMPARE(dialog()->statusText(), QStringLiteral("全部已生效：1 台服务器都按预期解析。"));
    // It stopped as soon as everything was served: one round.
    QCOMPARE(dialog()->check()->round(), 1);
    QVERIFY(!dialog()->findChild<QPushButton *>(QStringLiteral("pushButton_liveCheckStop"))->isEnabled());
    dialog()->findChild<QPushButton *>(QStringLiteral("pushButton_liveCheckClose"))->click();
    // Polls until the dialog is gone, so the next slot cannot mistake this one for its own.
    QTRY_VERIFY(!dialog());
}

void TestLiveCheckPage::laggingAndSilentServers()
{
    // Lets the test step over the pause between rounds with advance() further down instead of
    // waiting for it.
    SimulatedTime time;
    QVERIFY(fixture.open(RecordPageFixture::freeDomain()));
    LaggingZones lagging(fixture.sandbox->dnsDatabase());
    // Must run before the pause below: the secondary has to keep the zone as it was while
    // api.bluefin.com was still served.
    QVERIFY(lagging.make());
    PowerDnsServer secondary(lagging.path());
    QVERIFY2(secondary.start(), qPrintable(secondary.log()));

    // Pausing api.bluefin.com: the secondary still serves it.
    int row = fixture.rowOfValue(QStringLiteral("192.0.2.10"));
    QVERIFY(row >= 0);
    ModalBoxHelper boxes;
    // The answer is queued before the click, because pausing asks for confirmation; wait() then
    // tells that the box came up.
    boxes.answerNext(ModalBoxHelper::Ok);
    fixture.actionButton(row, QStringLiteral(" 点击暂停"))->click();
    QVERIFY(boxes.wait());

    // A server that never answers: it reads nothing, so each question waits for
    // the time limit.
    QUdpSocket silent;
    // Port 0 lets the system pick a free port, which localPort() then puts in the server list. The
    // socket has to stay alive for the rest of the test.
    QVERIFY(silent.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // The order in this list gives the server index used below: 0 is the primary, 1 the lagging
    // secondary, 2 the silent socket.
    LiveCheck::setServerList(QStringLiteral("%1,%2,127.0.0.1:%3")
                                 .arg(primary->address(), secondary.address())
                                 .arg(silent.localPort()));

    fixture.ui()->page_record->findChild<QPushButton *>(QStringLiteral("pushButton_liveCheck"))->click();
    QVERIFY(dialog());
    LiveCheck *check = dialog()->check();
    // The expected row count comes from the domain on show, so the paused record counts too: a
    // whole-page check covers it as well.
    const int records = fixture.window->recordListPage()->shownDomain()->records.size();
    QTRY_COMPARE_WITH_TIMEOUT(check->records().size(), records, AnswerWaitMs);
    const int api = checkRow(QStringLiteral("api.bluefin.com  A  192.0.2.10"));
    QVERIFY(api >= 0);
    // A paused record is checked for absence. "Served" for this row therefore means that a server
    // no longer answers with it.
    QVERIFY(!check->records().at(api).present);

    // A server counts as judged once none of its records is still in the Asking state, whatever
    // the verdict was. The lambda keeps a plain pointer to the check, so it is usable only while
    // the dialog lives.
    auto judged = [check, records](int server) {
        for (int r = 0; r < records; ++r) {
            if (check->state(r, server) == LiveCheck::State::Asking)
                return false;
        }
        return true;
    };
    // While the silent server holds a question, the others are judged and the
    // window works.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingDatagrams() && judged(0) && judged(1), AnswerWaitMs);
    // The primary reads the sandbox's own database, so every row must match at once, including the
    // paused one by its absence.
    for (int r = 0; r < records; ++r)
        QVERIFY2(check->state(r, 0) == LiveCheck::State::Served, qPrintable(dialog()->cellText(r, 0)));
    // The secondary still hands out the old address, so the row fails and the cell names the
    // address that was seen.
    QCOMPARE(dialog()->cellText(api, 1), QStringLiteral("尚未生效（看到：192.0.2.10）"));
    QCOMPARE(check->state(checkRow(QStringLiteral("bluefin.com  A  203.0.113.10")), 1),
             LiveCheck::State::Served);
    // Ticking the box through a real mouse click shows that the page still handles input while a
    // question is open.
    QVERIFY(!fixture.checkBox(0)->isChecked());
    QTest::mouseClick(fixture.ui()->checkBoxR, Qt::LeftButton);
    QVERIFY(fixture.checkBox(0)->isChecked());
    QVERIFY(dialog()->statusText().startsWith(QStringLiteral("第 1 次查询")));

    // An unreachable server leaves the check unfinished, so another round is scheduled instead of
    // the check ending.
    QTRY_VERIFY_WITH_TIMEOUT(judged(2) && check->roundScheduled(), AnswerWaitMs);
    QVERIFY2(dialog()->cellText(api, 2).startsWith(QStringLiteral("无法连接（")),
             qPrintable(dialog()->cellText(api, 2)));
    QCOMPARE(check->state(0, 2), LiveCheck::State::Unreachable);

    // The secondary gets the new zone before the clock moves, so that round 2 already asks the
    // updated data.
    QVERIFY(lagging.feed());
    SimulatedTime::advance(LiveCheck::RoundMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        check->round() == 2 && judged(0) && judged(1) && judged(2) && check->roundScheduled(), AnswerWaitMs);
    QCOMPARE(dialog()->cellText(api, 1), QStringLiteral("已生效"));
    QCOMPARE(dialog()->findChild<QProgressBar *>()->value(), 2);
    // Two servers now agree, but the silent one still has no answer, so the check goes on until it
    // is stopped by hand.
    QVERIFY(check->isRunning());

    dialog()->findChild<QPushButton *>(QStringLiteral("pushButton_liveCheckStop"))->click();
    QVERIFY(!check->isRunning());
    QCOMPARE(dialog()->statusText(), QStringLiteral("已停止。"));
    // Stopping also drops the round that was already scheduled; otherwise the check would start
    // asking again.
    QVERIFY(!check->roundScheduled());
    dialog()->close();
}

// The end of a batch edit: the changed record is served with its new value and
// no longer with the old one.
void TestLiveCheckPage::batchEditThenCheck()
{
    LiveCheck::setServerList(primary->address());
    MainWindow2Form *ui = fixture.ui();
    ui->commandLinkButton_2->click();
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batedit);
    ui->pushButton_46->click();
    // Before the edit has run there is nothing to check, so the button starts disabled and is
    // enabled at line end of the run.
    QVERIFY(!ui->pushButton_batLive2->isEnabled());
    const BatchRow &row = fixture.window->batchPage()->rows(BatchKind::Edit)->row(0);
    row.host->setText(QStringLiteral("www"));
    row.type->setCurrentIndex(row.type->findData(QStringLiteral("CNAME")));
    row.value->setText(QStringLiteral("bluefin.com"));
    row.newHost->setText(QStringLiteral("www"));
    const int cname = row.newType->findData(QStringLiteral("CNAME"));
    row.newType->setCurrentIndex(cname);
    // QComboBox does not send activated() when the index is set from code, so it is sent by hand,
    // as if a user had picked the entry.
    emit row.newType->activated(row.newType->itemText(cname));
    row.newValue->setText(QStringLiteral("cedar.net"));
    ui->plainTextEdit_2->setPlainText(RecordPageFixture::freeDomain());
    ui->pushButton_dobatedit->click();
    // Text left in this box is used as the failure message, so a failed edit shows its reason in
    // the test output.
    QVERIFY2(ui->textEdit_8->toPlainText().isEmpty(), qPrintable(ui->textEdit_8->toPlainText()));
    QVERIFY(ui->pushButton_batLive2->isEnabled());
    QCOMPARE(ui->pushButton_batLive2->accessibleName(), QStringLiteral("检查生效"));

    ui->pushButton_batLive2->click();
    QVERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog()->check()->isRunning(), AnswerWaitMs);
    const QList<LiveCheck::Record> &records = dialog()->check()->records();
    // One edit gives two expectations: the old CNAME to bluefin.com must be gone and the new one
    // to cedar.net must be present. Both rows read as in effect when they hold.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).label, QStringLiteral("www.bluefin.com  CNAME  bluefin.com"));
    QVERIFY(!records.at(0).present);
    QCOMPARE(records.at(1).label, QStringLiteral("www.bluefin.com  CNAME  cedar.net"));
    QVERIFY(records.at(1).present);
    QCOMPARE(dialog()->cellText(0, 0), QStringLiteral("已生效"));
    QCOMPARE(dialog()->cellText(1, 0), QStringLiteral("已生效"));
    QCOMPARE(dialog()->statusText(), QStringLiteral("全部已生效：1 台服务器都按预期解析。"));
    dialog()->close();
}

// The end of an add-domains run: each new domain is served with its plan's name
// servers.
void TestLiveCheckPage::addedDomainsThenCheck()
{
    LiveCheck::setServerList(primary->address());
    MainWindow2Form *ui = fixture.ui();
    fixture.window->addDomainPage()->open();
    // One new domain and one the account already has, so the run has both an addition and a
    // refusal.
    ui->plainTextEdit->setPlainText(QStringLiteral("fresh-live.com\nbluefin.com"));
    ModalBoxHelper boxes;
    ui->pushButton_50->click();
    // The run goes on in the event loop; this button being enabled again is taken as its end.
    QTRY_VERIFY_WITH_TIMEOUT(ui->pushButton_53->isEnabled(), AnswerWaitMs);
    QVERIFY(ui->textEdit_3->toPlainText().contains(QStringLiteral("fresh-live.com\t成功")));
    QVERIFY(ui->pushButton_addLive->isEnabled());
    ui->pushButton_addLive->click();
    QVERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog()->check()->isRunning(), AnswerWaitMs);
    // The domain that already existed was not added, so it is not checked.
    QCOMPARE(dialog()->check()->records().size(), 2);
    QCOMPARE(dialog()->check()->records().at(0).label,
             QStringLiteral("fresh-live.com  NS  vip1.zonary-dns.net"));
    QCOMPARE(dialog()->cellText(0, 0), QStringLiteral("已生效"));
    QCOMPARE(dialog()->cellText(1, 0), QStringLiteral("已生效"));
    dialog()->close();
}

// The end of a zone import: what it added or changed is served, what it changed
// away is not.
void TestLiveCheckPage::zoneImportThenCheck()
{
    LiveCheck::setServerList(primary->address());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cedar.zone"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The TXT record is new and has escaped quotes in its value. The MX differs from the domain's
    // present one in both host and preference.
    file.write("$ORIGIN cedar.net.\n$TTL 600\n"
               "notes\tIN\tTXT\t\"imported \\\"note\\\"\"\n"
               "@\tIN\tMX\t5 mx9.cedar.net.\n");
    file.close();
    // Stands in for the file dialog and returns the prepared path whatever it is asked. It is set
    // through a static function, so it is taken out again at the end of the test.
    ZoneFileActions::setFileNameProvider([path](bool, const QString &) { return path; });
    QVERIFY(fixture.open(QStringLiteral("cedar.net")));
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    ZoneImportDialog *import = fixture.window->zoneFileActions()->importDialog();
    QVERIFY(import);
    QPushButton *live = import->findChild<QPushButton *>(QStringLiteral("pushButton_zoneLive"));
    // Nothing has been applied yet, so there is nothing to check; the same button must be enabled
    // after the import.
    QVERIFY(live && !live->isEnabled());
    QTest::mouseClick(import->findChild<QPushButton *>(QStringLiteral("pushButton_zoneApply")),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!import->running(), AnswerWaitMs);
    QVERIFY2(import->findChild<QTextEdit *>(QStringLiteral("textEdit_zoneFail"))->toPlainText().isEmpty(),
             qPrintable(import->findChild<QTextEdit *>(QStringLiteral("textEdit_zoneFail"))->toPlainText()));
    QVERIFY(live->isEnabled());
    QCOMPARE(live->accessibleName(), QStringLiteral("检查生效"));
    live->click();
    QVERIFY(dialog());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog()->check()->isRunning(), AnswerWaitMs);
    // The preview paired the file's MX with one of the domain's as a change: the
    // record it replaced is checked for absence.
    QStringList labels;
    // Rows expected to be absent get a "(gone)" suffix, so one list comparison covers labels,
    // order and expectation together.
    for (const LiveCheck::Record &r : dialog()->check()->records())
        labels.append(r.label + (r.present ? QString() : QStringLiteral(" (gone)")));
    // The quotes come out unescaped, and the single MX line of the file yields two rows:
    // preference 10 on mx1 gone, preference 5 on mx9 present.
    QCOMPARE(labels,
             (QStringList { QStringLiteral("notes.cedar.net  TXT  imported \"note\""),
                            QStringLiteral("cedar.net  MX  mx1.cedar.net  MX 10 (gone)"),
                            QStringLiteral("cedar.net  MX  mx9.cedar.net  MX 5") }));
    for (int r = 0; r < labels.size(); ++r)
        QCOMPARE(dialog()->cellText(r, 0), QStringLiteral("已生效"));
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("检查生效 - cedar.net"));
    dialog()->close();
    import->close();
    ZoneFileActions::setFileNameProvider(nullptr);
}

// QTEST_MAIN supplies main() with an application object. The .moc include that follows is needed
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLiveCheckPage)
#include "tst_livecheck.moc"
