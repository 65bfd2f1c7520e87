// The batch jobs page: the domain list, the three tabs with their rows, the start
// of a run (checks, the copy of the rows, the loop over the domains with its stop
// button), resetting a tab, and the hand-overs from the domain and record pages.
#include "BatchPage.h"

#include "BatchRun.h"
#include "BusyOverlay.h"
#include "ChangeSink.h"
#include "LiveCheckActions.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "ResultList.h"
#include "User.h"

#include <QRegExp>

namespace {

constexpr int HandOverRowLimit = 5;

int indexOf(BatchKind kind)
{
    return static_cast<int>(kind);
}

} // namespace

BatchPage::BatchPage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
{ }

QStringList BatchPage::readDomainList()
{
    QStringList names = ui->plainTextEdit_2->toPlainText().split(QRegExp(QStringLiteral("\\s*\\n+\\s*")),
                                                                 Qt::SkipEmptyParts);
    // From the end, so that of several equal names the first one stays where it was.
    for (int i = names.size() - 1; i >= 0; --i) {
        names[i] = names.at(i).trimmed();
        bool repeated = false;
        for (int earlier = 0; earlier < i && !repeated; ++earlier)
            repeated = names.at(earlier).trimmed() == names.at(i);
        if (names.at(i).isEmpty() || repeated)
            names.removeAt(i);
    }
    ui->plainTextEdit_2->clear();
    for (const QString &name : qAsConst(names))
        ui->plainTextEdit_2->appendPlainText(name);
    return names;
}

BatchPage::Tab &BatchPage::tab(BatchKind kind)
{
    if (!tabsReady) {
        tabsReady = true;
        LineMenu *lines = host->lineMenu();
        // Per tab: its row grid, the input and result pages, the new-row and back
        // buttons, the success and failure lists, and the notice for a run without rows.
        tabs[indexOf(BatchKind::Add)] = Tab { new BatchRowGrid(BatchKind::Add, ui->gridLayout_4, lines, this),
                                              ui->stackedWidget_batadd,
                                              ui->page_batadd1,
                                              ui->page_batadd2,
                                              ui->pushButton_bataddnew,
                                              ui->pushButton_43,
                                              ui->textEdit_7,
                                              ui->textEdit_6,
                                              tr("请点击‘新增解析’按钮"),
                                              ui->pushButton_batLive1 };
        tabs[indexOf(BatchKind::Edit)]
            = Tab { new BatchRowGrid(BatchKind::Edit, ui->gridLayout_5, lines, this),
                    ui->stackedWidget_batedit,
                    ui->page_batedit1,
                    ui->page_batedit2,
                    ui->pushButton_bateditnew,
                    ui->pushButton_46,
                    ui->textEdit_9,
                    ui->textEdit_8,
                    tr("请点击‘新增修改’按钮"),
                    ui->pushButton_batLive2 };
        tabs[indexOf(BatchKind::Delete)]
            = Tab { new BatchRowGrid(BatchKind::Delete, ui->gridLayout_6, lines, this),
                    ui->stackedWidget_batdel,
                    ui->page_batdel1,
                    ui->page_batdel2,
                    ui->pushButton_batdelnew,
                    ui->pushButton_59,
                    ui->textEdit_11,
                    ui->textEdit_10,
                    tr("请点击‘新增删除’按钮"),
                    ui->pushButton_batLive3 };
        for (Tab &t : tabs)
            t.grid->setTabFrom(ui->tabWidget_bat->tabBar());
    }
    return tabs[indexOf(kind)];
}

BusyOverlay *BatchPage::overlay(BatchKind kind) const
{
    switch (kind) {
    case BatchKind::Add:
        return host->overlay(PageHost::Overlay::BatchAdd);
    case BatchKind::Edit:
        return host->overlay(PageHost::Overlay::BatchEdit);
    case BatchKind::Delete:
        break;
    }
    return host->overlay(PageHost::Overlay::BatchDelete);
}

BatchRowGrid *BatchPage::rows(BatchKind kind)
{
    return tab(kind).grid;
}

bool BatchPage::isRunning(BatchKind kind) const
{
    return tabsReady && tabs[indexOf(kind)].running;
}

// ---- a run

void BatchPage::run(BatchKind kind)
{
    Tab &t = tab(kind);
    // The start button sits on the input sub-page, hidden while a run shows its
    // results; a second start of the same tab is refused all the same.
    if (t.running)
        return;
    BusyOverlay *busy = overlay(kind);
    t.backButton->setEnabled(false);
    busy->begin();

    const QStringList names = readDomainList();
    if (names.isEmpty()) {
        g_user.msgbox(tr("请输入欲操作的域名"), QString(), 1);
        ui->plainTextEdit_2->setFocus();
        flashInvalid(ui->plainTextEdit_2);
        return;
    }
    if (t.grid->count() == 0) {
        g_user.msgbox(t.noRowsNotice, QString(), 1);
        t.newRowButton->setFocus();
        flashInvalid(t.newRowButton);
        return;
    }
    QString notice;
    if (QWidget *invalid = t.grid->validate(&notice)) {
        invalid->setFocus();
        flashInvalid(invalid);
        g_user.msgbox(notice, QString(), 1);
        return;
    }
    runDomains(kind, names);
}

void BatchPage::runDomains(BatchKind kind, const QStringList &names)
{
    Tab &t = tab(kind);
    BusyOverlay *busy = overlay(kind);
    // The rows' values as they are now: whatever happens to the rows while the run
    // waits for the service changes nothing it sends.
    BatchRun job(kind, t.grid->values(), t.okList, t.failList);
    t.okList->clear();
    t.failList->clear();
    const ResultList::Deferred lines({ t.okList, t.failList });
    t.liveButton->setEnabled(false);
    t.stack->setCurrentWidget(t.resultPage);
    if (kind != BatchKind::Add) {
        // Const access: a non-const walk could detach the list and move the domains.
        for (const Domain &dm : qAsConst(g_user.domainList))
            const_cast<Domain &>(dm).recordsStale = true;
    }

    t.running = true;
    const ChangeRun run;
    const int n = names.size();
    for (int i = 0; i < n; ++i) {
        busy->setProgress(QStringLiteral("%1 / %2").arg(i + 1).arg(n));
        if (busy->stopRequested())
            break;
        const QString &name = names.at(i);
        if (g_user.domain2dmid(name) < 0) {
            ResultList::appendLine(t.failList, tr("找不到域名 %1").arg(name));
            continue;
        }
        job.applyTo(name);
    }
    t.running = false;
    t.liveExpectations = job.liveExpectations();
    t.nameServers = LiveCheckActions::nameServersOf(job.plans());
    t.liveButton->setEnabled(!t.liveExpectations.isEmpty());
    t.backButton->setEnabled(true);
    busy->end();
}

void BatchPage::checkLive(BatchKind kind)
{
    const Tab &t = tab(kind);
    host->liveCheckActions()->checkExpectations(tr("检查生效 - 批量作业"), t.liveExpectations, t.nameServers);
}

void BatchPage::on_pushButton_batLive1_clicked()
{
    checkLive(BatchKind::Add);
}

void BatchPage::on_pushButton_batLive2_clicked()
{
    checkLive(BatchKind::Edit);
}

void BatchPage::on_pushButton_batLive3_clicked()
{
    checkLive(BatchKind::Delete);
}

void BatchPage::reset(BatchKind kind)
{
    Tab &t = tab(kind);
    for (int i = t.grid->count() - 1; i >= 0; --i) {
        if (QPushButton *cancel = t.grid->row(i).cancel)
            cancel->click();
    }
    t.newRowButton->click();
    t.stack->setCurrentWidget(t.inputPage);
}

// ---- hand-overs

void BatchPage::takeRecords(const QString &domainName, const QList<Record> &records)
{
    ui->plainTextEdit_2->setPlainText(domainName);
    readDomainList();
    ui->commandLinkButton_2->click();
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batedit);
    ui->pushButton_46->click();
    if (records.isEmpty()) {
        ui->tabWidget_bat->setCurrentWidget(ui->tab_batadd);
        return;
    }
    BatchRowGrid *grid = rows(BatchKind::Edit);
    const int wanted = qMin(int(records.size()), HandOverRowLimit);
    while (grid->count() < wanted) {
        const int before = grid->count();
        ui->pushButton_bateditnew->click();
        if (grid->count() == before)
            break;
    }
    while (grid->count() > wanted) {
        QPushButton *cancel = grid->row(grid->count() - 1).cancel;
        if (!cancel)
            break;
        cancel->click();
    }
    for (int j = 0; j < grid->count(); ++j)
        grid->fillEditRow(j, records.at(j));
}

// ---- the form's signals

void BatchPage::on_pushButton_bataddnew_clicked()
{
    rows(BatchKind::Add)->addRow();
}

void BatchPage::on_pushButton_bateditnew_clicked()
{
    rows(BatchKind::Edit)->addRow();
}

void BatchPage::on_pushButton_batdelnew_clicked()
{
    rows(BatchKind::Delete)->addRow();
}

void BatchPage::on_pushButton_dobatadd_clicked()
{
    run(BatchKind::Add);
}

void BatchPage::on_pushButton_dobatedit_clicked()
{
    run(BatchKind::Edit);
}

void BatchPage::on_pushButton_dobatdel_clicked()
{
    run(BatchKind::Delete);
}

void BatchPage::on_pushButton_43_clicked()
{
    reset(BatchKind::Add);
}

void BatchPage::on_pushButton_46_clicked()
{
    reset(BatchKind::Edit);
}

void BatchPage::on_pushButton_59_clicked()
{
    reset(BatchKind::Delete);
}

void BatchPage::on_tabWidget_bat_currentChanged(int index)
{
    // A disabled "返回继续" (its tab's run is going, or stopped at its checks)
    // ignores the click.
    QPushButton *const backButtons[] = { ui->pushButton_43, ui->pushButton_46, ui->pushButton_59 };
    if (index >= 0 && index < int(std::size(backButtons)))
        backButtons[index]->click();
}

void BatchPage::on_pushButton_42_clicked()
{
    ui->plainTextEdit_2->clear();
}
