// Random sequences of what a user does on the domain list and the record page
// (check and uncheck rows, select all, scroll, search, reload, switch pages, bulk
// pause, start and delete, and open another domain while a bulk action runs),
// played against a reference model of what is checked and of what the service
// holds. After every bulk action the requests that reached the service must be
// the model's set exactly, each once, sent for the domain the action started on.
//
// Both tables hold 260 rows, most of them out of view. The service sits behind a
// relay that passes every request on and keeps its body.
//
// ZONARY_MODEL_SEED picks the sequence (default 28); ZONARY_MODEL_STEPS its length
// (short by default; `scripts/test --long` runs long ones).
#include "ActWhen.h"
#include "ApiFixture.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "FaultRelay.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "RecordListPage.h"
#include "SandboxProcess.h"
#include "TestSettings.h"
#include "User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSet>
#include <QUrlQuery>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {

constexpr int RowsPerTable = 260;
const QString ZoneDomain = QStringLiteral("bench-zone.com");
constexpr int DefaultSeed = 28;
constexpr int DefaultSteps = 120;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// The requests of one kind that reached the service since a mark.
struct Sent
{
    QStringList values; // the field named, one entry per request (or per ID of a list)
    QSet<QString> domains; // the "domainID" fields seen
    int requests = 0;
};

} // namespace

class TestBulkModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recordBulkPauseKeepsToItsDomain();
    void secondBulkActionIsRefusedMeanwhile();
    void randomSequencesMatchTheModel();

private:
    MainWindow2Form *ui() const { return window->ui; }
    bool onDomainPage() const;
    bool onRecordPage() const;

    // ---- what the table shows, as the model derives it
    QList<int> shownDomainIDs() const;
    QList<int> shownRecordIDs() const;
    QWidget *domainCell(int row) const;
    QWidget *recordCell(int row) const;
    static QCheckBox *checkOf(QWidget *cell);
    void verifyTables();

    // ---- steps
    void step(int index);
    void toggleDomainRow();
    void selectAllDomains();
    void scrollTable(QTableWidget *table);
    void searchDomains();
    void reloadDomains();
    void openDomain(int domainsID);
    void openSomeDomain();
    void bulkDomainPause();
    void bulkDomainDelete();
    void toggleRecordRow();
    void selectAllRecords();
    void reloadRecords();
    void bulkRecordPause();
    void bulkRecordDelete();
    void backToDomains();

    // The row's name button opens its domain; the domain page must be shown.
    void clickDomainName(int domainsID);
    int otherShownDomain(int notThis);
    Sent sentSince(int mark, const QByteArray &path, const char *field, bool list) const;
    void countAction(const Sent &sent, bool navigated)
    {
        ++bulkActions;
        requestsCompared += sent.values.size();
        actionsWithNavigation += navigated ? 1 : 0;
    }
    void noteRecordsLoaded();

    QRandomGenerator random;
    TestSettings settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<FaultRelay> relay;
    QScopedPointer<MainWindow2> window;

    // ---- the reference model
    QSet<int> domainChecks;
    QSet<int> recordChecks;
    // The domain the record page last showed; its checks are recordChecks.
    int recordDomain = 0;
    // What the service holds: each domain's pause state, each known record's state.
    QMap<int, int> domainState;
    QMap<int, QMap<int, int>> recordState;
    QString trace;
    // What a run covered, told at its end.
    int bulkActions = 0;
    int requestsCompared = 0;
    int actionsWithNavigation = 0;
};

bool TestBulkModel::onDomainPage() const
{
    return ui()->stackedWidget->currentWidget() == ui()->page_domain
        && ui()->stacked_3->currentWidget() == ui()->page_dmdm;
}

bool TestBulkModel::onRecordPage() const
{
    return ui()->stackedWidget->currentWidget() == ui()->page_domain
        && ui()->stacked_3->currentWidget() == ui()->page_record;
}

void TestBulkModel::initTestCase()
{
    const quint32 seed = quint32(envInt("ZONARY_MODEL_SEED", DefaultSeed));
    random.seed(seed);
    qInfo("model seed %u, %d steps", seed, envInt("ZONARY_MODEL_STEPS", DefaultSteps));

    sandbox.reset(new SandboxProcess(QStringLiteral("bulk:%1").arg(RowsPerTable)));
    QVERIFY(sandbox->start());
    relay.reset(new FaultRelay(sandbox->port()));
    ApiFixture::resetUserModel(relay->baseUrl());
    QVERIFY(g_user.login(sandbox->demoEmail(), sandbox->demoPassword()));
    window.reset(new MainWindow2);
    window->firstShowPending = true;
    window->show();
    QVERIFY(QTest::qWaitFor(
        [this] {
            return !g_user.domainList.isEmpty() && !g_user.tableBuilding && !ui()->frame_dm->isVisible()
                && ui()->tableWidget->rowCount() > 0 && ui()->tableWidget->cellWidget(0, 0);
        },
        30000));
    QCOMPARE(g_user.domainList.size(), RowsPerTable + 1);
    for (const Domain &dm : qAsConst(g_user.domainList))
        domainState.insert(dm.domainsID, dm.state);
    // The search rebuilds the group shown: "all domains" must be the checked one.
    QVERIFY(ui()->buttonGroup_groups->checkedButton());
}

void TestBulkModel::cleanupTestCase()
{
    window.reset();
    relay.reset();
    sandbox.reset();
}

// ---- what the tables show

// The domains that match the search, from the top, as many as the table has rows.
QList<int> TestBulkModel::shownDomainIDs() const
{
    const QString filter = ui()->lineEdit_search->text();
    QList<int> ids;
    const int rows = ui()->tableWidget->rowCount();
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if (ids.size() == rows)
            break;
        if (filter.isEmpty() || dm.domains.contains(filter))
            ids.append(dm.domainsID);
    }
    return ids;
}

QList<int> TestBulkModel::shownRecordIDs() const
{
    QList<int> ids;
    if (const Domain *dm = EntityRef::toDomain(recordDomain).domain()) {
        for (const Record &rec : dm->records)
            ids.append(rec.recordID);
    }
    return ids;
}

// A row's first cell, scrolled to as a user would when it has no widgets yet.
QWidget *TestBulkModel::domainCell(int row) const
{
    QTableWidget *table = ui()->tableWidget;
    if (!table->cellWidget(row, 0))
        table->scrollToItem(table->item(row, 0));
    return table->cellWidget(row, 0);
}

QWidget *TestBulkModel::recordCell(int row) const
{
    QTableWidget *table = ui()->tableR;
    if (!table->cellWidget(row, 0))
        table->scrollTo(table->model()->index(row, 2));
    return table->cellWidget(row, 0);
}

QCheckBox *TestBulkModel::checkOf(QWidget *cell)
{
    return cell ? qobject_cast<QCheckBox *>(cell->property("chk1").value<QObject *>()) : nullptr;
}

// Every row that has its widgets shows its own entity and the model's check, and
// the pages report the model's checked rows, from the top.
void TestBulkModel::verifyTables()
{
    const QList<int> domains = shownDomainIDs();
    QCOMPARE(domains.size(), ui()->tableWidget->rowCount());
    QList<int> expectedDomains;
    for (int row = 0; row < domains.size(); ++row) {
        const int id = domains.at(row);
        if (domainChecks.contains(id))
            expectedDomains.append(id);
        QWidget *cell = ui()->tableWidget->cellWidget(row, 0);
        if (!cell)
            continue;
        QVERIFY2(cell->property("domainID").toInt() == id, qPrintable(trace));
        QVERIFY2(checkOf(cell)->isChecked() == domainChecks.contains(id), qPrintable(trace));
    }
    QList<int> reportedDomains;
    for (const DomainListPage::CheckedDomain &item : window->domainListPage()->checkedDomains())
        reportedDomains.append(item.domainsID);
    QVERIFY2(reportedDomains == expectedDomains, qPrintable(trace));

    // The record table is compared while it is the page shown: a reload of the
    // domains empties the domains' records behind a hidden record page.
    if (!onRecordPage() || !recordDomain)
        return;
    const QList<int> records = shownRecordIDs();
    QCOMPARE(records.size(), ui()->tableR->rowCount());
    QList<int> expectedRecords;
    for (int row = 0; row < records.size(); ++row) {
        const int id = records.at(row);
        if (recordChecks.contains(id))
            expectedRecords.append(id);
        QWidget *cell = ui()->tableR->cellWidget(row, 0);
        if (!cell)
            continue;
        QVERIFY2(cell->property("recordP").value<Record *>()->recordID == id, qPrintable(trace));
        QVERIFY2(checkOf(cell)->isChecked() == recordChecks.contains(id), qPrintable(trace));
    }
    QList<int> reportedRecords;
    for (const Record *rec : window->recordListPage()->checkedRecords())
        reportedRecords.append(rec->recordID);
    QVERIFY2(reportedRecords == expectedRecords, qPrintable(trace));
}

Sent TestBulkModel::sentSince(int mark, const QByteArray &path, const char *field, bool list) const
{
    Sent sent;
    const QList<FaultRelay::Exchange> exchanges = relay->exchanges();
    for (int i = mark; i < exchanges.size(); ++i) {
        const FaultRelay::Exchange &exchange = exchanges.at(i);
        if (exchange.path != path || !exchange.forwarded)
            continue;
        ++sent.requests;
        const QUrlQuery form(QString::fromUtf8(exchange.body));
        const QString value = form.queryItemValue(QLatin1String(field), QUrl::FullyDecoded);
        if (list)
            sent.values += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            sent.values.append(value);
        sent.domains.insert(form.queryItemValue(QStringLiteral("domainID"), QUrl::FullyDecoded));
    }
    return sent;
}

// ---- steps

void TestBulkModel::step(int index)
{
    const int pick = int(random.bounded(100));
    if (onDomainPage()) {
        if (pick < 30)
            toggleDomainRow();
        else if (pick < 40)
            selectAllDomains();
        else if (pick < 50)
            scrollTable(ui()->tableWidget);
        else if (pick < 56)
            searchDomains();
        else if (pick < 60)
            reloadDomains();
        else if (pick < 78)
            openSomeDomain();
        else if (pick < 96)
            bulkDomainPause();
        else
            bulkDomainDelete();
    } else if (onRecordPage()) {
        // A domain with few records is left soon.
        if (ui()->tableR->rowCount() < 5 && random.bounded(2) == 0)
            backToDomains();
        else if (pick < 30)
            toggleRecordRow();
        else if (pick < 40)
            selectAllRecords();
        else if (pick < 50)
            scrollTable(ui()->tableR);
        else if (pick < 55)
            reloadRecords();
        else if (pick < 63)
            backToDomains();
        else if (pick < 90)
            bulkRecordPause();
        else
            bulkRecordDelete();
    } else {
        // A result list: back to the domains, as its button does.
        trace += QStringLiteral("%1 result page back\n").arg(index);
        ui()->pushButton_58->click();
    }
}

void TestBulkModel::toggleDomainRow()
{
    const QList<int> shown = shownDomainIDs();
    if (shown.isEmpty())
        return;
    const int row = int(random.bounded(shown.size()));
    trace += QStringLiteral("toggle domain row %1\n").arg(row);
    QCheckBox *check = checkOf(domainCell(row));
    QVERIFY(check);
    check->click();
    const int id = shown.at(row);
    if (domainChecks.contains(id))
        domainChecks.remove(id);
    else
        domainChecks.insert(id);
}

void TestBulkModel::selectAllDomains()
{
    const bool loadAll = random.bounded(2) == 0;
    trace += QStringLiteral("select all domains (load all: %1)\n").arg(loadAll);
    ModalBoxHelper boxes;
    boxes.answerNext(loadAll ? ModalBoxHelper::Ok : ModalBoxHelper::Cancel);
    ui()->checkBox->click();
    const bool on = ui()->checkBox->isChecked();
    for (int id : shownDomainIDs()) {
        if (on)
            domainChecks.insert(id);
        else
            domainChecks.remove(id);
    }
}

void TestBulkModel::scrollTable(QTableWidget *table)
{
    QScrollBar *bar = table->verticalScrollBar();
    const int value = int(random.bounded(bar->maximum() + 1));
    trace += QStringLiteral("scroll %1 to %2\n").arg(table->objectName()).arg(value);
    bar->setValue(value);
    // The window's poll appends rows near the end of the domain table.
    if (table == ui()->tableWidget)
        window->domainListPage()->pollDomainTable();
}

void TestBulkModel::searchDomains()
{
    static const QStringList texts { QString(), QString(), QStringLiteral("bench-00001"),
                                     QStringLiteral("bench-000002"), QStringLiteral("7") };
    const QString text = texts.at(int(random.bounded(texts.size())));
    trace += QStringLiteral("search '%1'\n").arg(text);
    ui()->lineEdit_search->setText(text);
    QVERIFY(QTest::qWaitFor([] { return !g_user.tableBuilding; }, 10000));
}

void TestBulkModel::reloadDomains()
{
    if (!ui()->pushButton_refDomain->isEnabled())
        return;
    trace += QStringLiteral("reload domains\n");
    ui()->pushButton_refDomain->click();
    QVERIFY(QTest::qWaitFor([this] { return !g_user.tableBuilding && !ui()->frame_dm->isVisible(); }, 10000));
    // The reloaded list is the service's: every domain as the model has it.
    for (const Domain &dm : qAsConst(g_user.domainList))
        QVERIFY2(domainState.value(dm.domainsID, -1) == dm.state, qPrintable(trace));
    QCOMPARE(g_user.domainList.size(), domainState.size());
}

void TestBulkModel::clickDomainName(int domainsID)
{
    const int row = shownDomainIDs().indexOf(domainsID);
    QVERIFY(row >= 0);
    QWidget *cell = domainCell(row);
    QVERIFY(cell);
    auto *name = cell->findChild<QPushButton *>();
    QVERIFY(name);
    name->click();
}

void TestBulkModel::noteRecordsLoaded()
{
    const Domain *dm = EntityRef::toDomain(recordDomain).domain();
    QVERIFY(dm);
    QMap<int, int> &known = recordState[recordDomain];
    const bool firstVisit = known.isEmpty();
    QMap<int, int> loaded;
    for (const Record &rec : dm->records)
        loaded.insert(rec.recordID, rec.state);
    // The service holds what the model says it holds.
    if (!firstVisit)
        QVERIFY2(loaded == known, qPrintable(trace));
    known = loaded;
}

void TestBulkModel::openDomain(int domainsID)
{
    trace += QStringLiteral("open domain %1\n").arg(domainsID);
    clickDomainName(domainsID);
    QVERIFY(onRecordPage());
    if (recordDomain != domainsID) {
        recordChecks.clear();
        recordDomain = domainsID;
    }
    noteRecordsLoaded();
}

int TestBulkModel::otherShownDomain(int notThis)
{
    const QList<int> shown = shownDomainIDs();
    const Domain *zone = g_user.domain2ptr(ZoneDomain);
    // Mostly the big zone, when it is shown and not the one to avoid.
    if (zone && zone->domainsID != notThis && shown.contains(zone->domainsID) && random.bounded(3) != 0)
        return zone->domainsID;
    QList<int> others = shown;
    others.removeAll(notThis);
    return others.isEmpty() ? 0 : others.at(int(random.bounded(others.size())));
}

void TestBulkModel::openSomeDomain()
{
    // Mostly the big zone, found by its name when it is not among the rows.
    const int zone = g_user.domain2ptr(ZoneDomain)->domainsID;
    if (random.bounded(3) != 0) {
        if (!shownDomainIDs().contains(zone)) {
            trace += QStringLiteral("search 'zone', ");
            ui()->lineEdit_search->setText(QStringLiteral("zone"));
            QVERIFY(QTest::qWaitFor([] { return !g_user.tableBuilding; }, 10000));
        }
        openDomain(zone);
        return;
    }
    if (const int id = otherShownDomain(0))
        openDomain(id);
}

void TestBulkModel::backToDomains()
{
    trace += QStringLiteral("back\n");
    ui()->pushButton_31->click();
    QVERIFY(onDomainPage());
}

void TestBulkModel::bulkDomainPause()
{
    const int index = int(random.bounded(2));
    const bool pausing = index == 0;
    QStringList expected;
    QList<int> expectedIDs;
    for (const DomainListPage::CheckedDomain &item : window->domainListPage()->checkedDomains()) {
        expected.append(item.name);
        expectedIDs.append(item.domainsID);
    }
    // Now and then the user opens a domain while the action runs.
    const bool navigate = !expected.isEmpty() && random.bounded(4) == 0;
    const int target = navigate ? otherShownDomain(0) : 0;
    trace += QStringLiteral("bulk %1 of %2 domains%3\n")
                 .arg(pausing ? "pause" : "start")
                 .arg(expected.size())
                 .arg(target ? QStringLiteral(", opening %1 meanwhile").arg(target) : QString());
    const QByteArray path = pausing ? "/api/domain/pause/" : "/api/domain/start/";
    const int mark = relay->exchanges().size();
    QScopedPointer<ActWhen> meanwhile;
    if (target) {
        meanwhile.reset(
            new ActWhen([this, mark, path] { return sentSince(mark, path, "domain", false).requests > 0; },
                        [this, target] { clickDomainName(target); }));
    }
    ModalBoxHelper boxes;
    emit ui()->comboBox_8->activated(index);

    const Sent sent = sentSince(mark, path, "domain", false);
    countAction(sent, target != 0);
    QStringList sentSorted = sent.values;
    QStringList expectedSorted = expected;
    std::sort(sentSorted.begin(), sentSorted.end());
    std::sort(expectedSorted.begin(), expectedSorted.end());
    QVERIFY2(sentSorted == expectedSorted, qPrintable(trace));
    QCOMPARE(boxes.count(), 0);
    for (int id : expectedIDs)
        domainState[id] = pausing ? 1 : 0;
    if (target) {
        QVERIFY(meanwhile->fired);
        if (recordDomain != target) {
            recordChecks.clear();
            recordDomain = target;
        }
        noteRecordsLoaded();
    }
    // The rows changed show their new state.
    for (int id : expectedIDs) {
        const Domain *dm = EntityRef::toDomain(id).domain();
        QVERIFY(dm && dm->state == (pausing ? 1 : 0));
    }
}

void TestBulkModel::bulkDomainDelete()
{
    QStringList expected;
    const Domain *zone = g_user.domain2ptr(ZoneDomain);
    for (const DomainListPage::CheckedDomain &item : window->domainListPage()->checkedDomains())
        expected.append(QString::number(item.domainsID));
    // Keep the big zone and most of the list for the steps to come.
    if (expected.isEmpty() || expected.size() > 20
        || (zone && expected.contains(QString::number(zone->domainsID))))
        return;
    trace += QStringLiteral("bulk delete of %1 domains\n").arg(expected.size());
    const int mark = relay->exchanges().size();
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_delS->click();
    QVERIFY(boxes.wait());
    QVERIFY(QTest::qWaitFor([this] { return !g_user.tableBuilding && !ui()->frame_dm->isVisible(); }, 10000));
    const Sent sent = sentSince(mark, "/api/domain/batchdelete/", "domainID", true);
    countAction(sent, false);
    QCOMPARE(sent.requests, 1);
    QStringList sentSorted = sent.values;
    std::sort(sentSorted.begin(), sentSorted.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY2(sentSorted == expected, qPrintable(trace));
    for (const QString &id : qAsConst(expected)) {
        domainState.remove(id.toInt());
        domainChecks.remove(id.toInt());
        recordState.remove(id.toInt());
        if (recordDomain == id.toInt())
            recordDomain = 0;
    }
    QCOMPARE(g_user.domainList.size(), domainState.size());
}

void TestBulkModel::toggleRecordRow()
{
    const QList<int> shown = shownRecordIDs();
    if (shown.isEmpty())
        return;
    const int row = int(random.bounded(shown.size()));
    trace += QStringLiteral("toggle record row %1\n").arg(row);
    QCheckBox *check = checkOf(recordCell(row));
    QVERIFY(check);
    check->click();
    const int id = shown.at(row);
    if (recordChecks.contains(id))
        recordChecks.remove(id);
    else
        recordChecks.insert(id);
}

void TestBulkModel::selectAllRecords()
{
    trace += QStringLiteral("select all records\n");
    ui()->checkBoxR->click();
    const bool on = ui()->checkBoxR->isChecked();
    for (int id : shownRecordIDs()) {
        if (on)
            recordChecks.insert(id);
        else
            recordChecks.remove(id);
    }
}

void TestBulkModel::reloadRecords()
{
    if (!ui()->pushButton_30->isEnabled())
        return;
    trace += QStringLiteral("reload records\n");
    ui()->pushButton_30->click();
    noteRecordsLoaded();
}

void TestBulkModel::bulkRecordPause()
{
    const int index = int(random.bounded(2));
    const bool pausing = index == 0;
    const int domainID = recordDomain;
    QList<int> expected;
    for (int id : shownRecordIDs()) {
        if (recordChecks.contains(id))
            expected.append(id);
    }
    const bool navigate = !expected.isEmpty() && random.bounded(3) == 0;
    trace += QStringLiteral("bulk %1 of %2 records of %3%4\n")
                 .arg(pausing ? "pause" : "start")
                 .arg(expected.size())
                 .arg(domainID)
                 .arg(navigate ? QStringLiteral(", opening another domain meanwhile") : QString());
    const QByteArray path = pausing ? "/api/record/pause/" : "/api/record/start/";
    const int mark = relay->exchanges().size();
    int target = 0;
    QScopedPointer<ActWhen> meanwhile;
    if (navigate) {
        meanwhile.reset(
            new ActWhen([this, mark, path] { return sentSince(mark, path, "recordID", false).requests > 0; },
                        [this, domainID, &target] {
                            ui()->pushButton_31->click();
                            target = otherShownDomain(domainID);
                            if (target)
                                clickDomainName(target);
                        }));
    }
    ModalBoxHelper boxes;
    emit ui()->cbRcsPause->activated(index);

    const Sent sent = sentSince(mark, path, "recordID", false);
    countAction(sent, navigate);
    QStringList expectedText;
    for (int id : expected)
        expectedText.append(QString::number(id));
    QStringList sentSorted = sent.values;
    std::sort(sentSorted.begin(), sentSorted.end());
    std::sort(expectedText.begin(), expectedText.end());
    QVERIFY2(sentSorted == expectedText, qPrintable(trace));
    if (!expected.isEmpty())
        QVERIFY2(sent.domains == QSet<QString> { QString::number(domainID) }, qPrintable(trace));
    QCOMPARE(boxes.count(), 0);
    for (int id : expected)
        recordState[domainID][id] = pausing ? 2 : 0;
    if (navigate) {
        QVERIFY(meanwhile->fired);
        if (target) {
            if (target != recordDomain) {
                recordChecks.clear();
                recordDomain = target;
            }
            noteRecordsLoaded();
        } else {
            QVERIFY(onDomainPage());
        }
    }
}

void TestBulkModel::bulkRecordDelete()
{
    const int domainID = recordDomain;
    QStringList expected;
    for (int id : shownRecordIDs()) {
        if (recordChecks.contains(id))
            expected.append(QString::number(id));
    }
    // Most records stay for the steps to come.
    if (expected.isEmpty() || expected.size() > 40)
        return;
    trace += QStringLiteral("bulk delete of %1 records of %2\n").arg(expected.size()).arg(domainID);
    const int rowsBefore = ui()->tableR->rowCount();
    const int mark = relay->exchanges().size();
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->btnDelR->click();
    QVERIFY(boxes.wait());
    const Sent sent = sentSince(mark, "/api/record/batchdelete/", "recordID", true);
    countAction(sent, false);
    QCOMPARE(sent.requests, 1);
    QVERIFY2(sent.domains == QSet<QString> { QString::number(domainID) }, qPrintable(trace));
    QStringList sentSorted = sent.values;
    std::sort(sentSorted.begin(), sentSorted.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY2(sentSorted == expected, qPrintable(trace));
    for (const QString &id : qAsConst(expected)) {
        recordState[domainID].remove(id.toInt());
        recordChecks.remove(id.toInt());
    }
    QCOMPARE(ui()->tableR->rowCount(), rowsBefore - expected.size());
    noteRecordsLoaded();
}

// The user checks ten records, starts a bulk pause and opens another domain
// while the first request waits: all ten go to the domain they belong to.
void TestBulkModel::recordBulkPauseKeepsToItsDomain()
{
    ui()->lineEdit_search->setText(QStringLiteral("zone"));
    QVERIFY(QTest::qWaitFor([] { return !g_user.tableBuilding; }, 10000));
    const int zone = g_user.domain2ptr(ZoneDomain)->domainsID;
    clickDomainName(zone);
    QVERIFY(onRecordPage());
    QStringList checked;
    for (int row = 0; row < 10; ++row) {
        QWidget *cell = recordCell(row);
        QVERIFY(cell);
        checkOf(cell)->click();
        checked.append(QString::number(cell->property("recordP").value<Record *>()->recordID));
    }
    const int mark = relay->exchanges().size();
    int other = 0;
    ActWhen meanwhile(
        [this, mark] { return sentSince(mark, "/api/record/pause/", "recordID", false).requests > 0; },
        [this, &other] {
            ui()->pushButton_31->click();
            ui()->lineEdit_search->setText(QString());
            other = shownDomainIDs().value(0);
            clickDomainName(other);
        });
    ModalBoxHelper boxes;
    emit ui()->cbRcsPause->activated(0);

    QVERIFY(meanwhile.fired);
    QVERIFY(other != 0 && other != zone);
    QVERIFY(onRecordPage());
    QCOMPARE(window->recordListPage()->shownDomain()->domainsID, other);
    const Sent sent = sentSince(mark, "/api/record/pause/", "recordID", false);
    QCOMPARE(sent.values, checked);
    QCOMPARE(sent.domains, QSet<QString> { QString::number(zone) });
    QCOMPARE(ui()->label_msgtt->text(), QStringLiteral("操作成功"));
    QCOMPARE(boxes.count(), 0);
    // The service holds all ten paused; the loaded records say so too.
    Domain probe = *g_user.domain2ptr(ZoneDomain);
    QVERIFY(g_user.getRecord(&probe) > 0);
    for (const Record &rec : qAsConst(probe.records)) {
        QCOMPARE(rec.state, checked.contains(QString::number(rec.recordID)) ? 2 : 0);
        const Record *loaded = EntityRef::toRecord(zone, rec.recordID).record();
        QVERIFY(loaded && loaded->state == rec.state);
    }
}

// While a bulk action runs, another one (here the domain list's, asked for from
// inside the first one's wait) is refused with a notice and sends nothing; the
// first one ends as it began.
void TestBulkModel::secondBulkActionIsRefusedMeanwhile()
{
    QVERIFY(onRecordPage());
    const int shownDomain = window->recordListPage()->shownDomain()->domainsID;
    ui()->checkBoxR->click();
    if (!ui()->checkBoxR->isChecked())
        ui()->checkBoxR->click();
    const QList<Record *> records = window->recordListPage()->checkedRecords();
    QVERIFY(!records.isEmpty());
    // A domain checked on the list, for the second action to find.
    ui()->pushButton_31->click();
    QCheckBox *domainCheck = checkOf(domainCell(0));
    QVERIFY(domainCheck);
    if (!domainCheck->isChecked())
        domainCheck->click();
    clickDomainName(shownDomain);
    QVERIFY(onRecordPage());

    const int mark = relay->exchanges().size();
    QString refusal;
    ActWhen meanwhile(
        [this, mark] { return sentSince(mark, "/api/record/start/", "recordID", false).requests > 0; },
        [this, &refusal] {
            emit ui()->comboBox_8->activated(0);
            refusal = ui()->label_msgtt->text();
        });
    ModalBoxHelper boxes;
    emit ui()->cbRcsPause->activated(1);

    QVERIFY(meanwhile.fired);
    QCOMPARE(refusal, QStringLiteral("批量操作进行中，请等待其完成"));
    QCOMPARE(sentSince(mark, "/api/domain/pause/", "domain", false).requests, 0);
    QCOMPARE(sentSince(mark, "/api/record/start/", "recordID", false).values.size(),
             window->recordListPage()->checkedRecords().size());
    QCOMPARE(ui()->label_msgtt->text(), QStringLiteral("操作成功"));
    QCOMPARE(boxes.count(), 0);
    // Once it has ended, the list's bulk action runs.
    ui()->pushButton_31->click();
    const int before = relay->exchanges().size();
    emit ui()->comboBox_8->activated(1);
    QVERIFY(sentSince(before, "/api/domain/start/", "domain", false).requests > 0);
    QCOMPARE(ui()->label_msgtt->text(), QStringLiteral("操作成功"));
    // Back to the record page, unchecked, for the sequences that follow.
    domainCheck = checkOf(domainCell(0));
    if (domainCheck->isChecked())
        domainCheck->click();
    clickDomainName(shownDomain);
    ui()->checkBoxR->click();
    if (ui()->checkBoxR->isChecked())
        ui()->checkBoxR->click();
}

void TestBulkModel::randomSequencesMatchTheModel()
{
    const int steps = envInt("ZONARY_MODEL_STEPS", DefaultSteps);
    // Every sequence starts where a user does: the big zone found by its name, its
    // records all checked.
    ui()->lineEdit_search->setText(QStringLiteral("zone"));
    QVERIFY(QTest::qWaitFor([] { return !g_user.tableBuilding; }, 10000));
    openDomain(g_user.domain2ptr(ZoneDomain)->domainsID);
    selectAllRecords();
    for (int i = 0; i < steps; ++i) {
        trace += QStringLiteral("%1: ").arg(i);
        step(i);
        if (QTest::currentTestFailed())
            return;
        verifyTables();
        if (QTest::currentTestFailed())
            return;
        if (qEnvironmentVariableIsSet("ZONARY_MODEL_TRACE"))
            qInfo("%s", qPrintable(trace));
        // Keep the failure message to the last steps.
        if (trace.size() > 4000 || qEnvironmentVariableIsSet("ZONARY_MODEL_TRACE"))
            trace = trace.right(qEnvironmentVariableIsSet("ZONARY_MODEL_TRACE") ? 0 : 3000);
    }
    // At the end the service holds what the model says.
    if (!onDomainPage()) {
        ui()->pushButton_58->click();
        if (onRecordPage())
            backToDomains();
    }
    QVERIFY(QTest::qWaitFor([this] { return ui()->pushButton_refDomain->isEnabled(); }, 5000));
    reloadDomains();
    qInfo("%d bulk actions (%d with a domain opened meanwhile), %d items compared with the model",
          bulkActions, actionsWithNavigation, requestsCompared);
}

QTEST_MAIN(TestBulkModel)
#include "tst_bulkmodel.moc"
