// What the user does on the domain list: the buttons of a row, the toolbar's bulk
// actions, search, refresh, the hand-over to the batch jobs and the result page.
//
// Every call to the service waits in a nested event loop, during which the domain
// list may be reloaded or rows removed. Handlers therefore carry domain IDs and
// look the domain up again after each wait instead of keeping a Domain*.
#include "DomainLookup.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <climits>

namespace {

// Up to 5 failures are named in a message box; from the sixth on, reportBulkResult opens the
// result page instead.
constexpr int MostFailuresInNotice = 5;
constexpr int RefreshPauseMs = 2000;

// Finds the check box through the property that insertDomainRow stores on the name cell. The
// result is null for a missing cell or an unset property, so callers must test it.
QCheckBox *rowCheckBox(QWidget *cell)
{
    return cell ? qobject_cast<QCheckBox *>(cell->property("chk1").value<QObject *>()) : nullptr;
}

QString failureNotice(const QStringList &failures)
{
    QString text = MainWindow2::tr("以下域名操作失败：");
    for (const QString &failure : failures)
        text += QLatin1Char('\n') + failure;
    return text;
}

} // namespace

// ---- rows

QList<MainWindow2::CheckedDomain> MainWindow2::checkedDomains() const
{
    // Only rows already built are visited, so domains that the table has not yet appended cannot
    // be part of a bulk action. ID and name are copied out, which keeps the result usable when the
    // list is reloaded during the calls that follow.
    QList<CheckedDomain> checked;
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QWidget *cell = domainPropertyWidget(row);
        QCheckBox *check = rowCheckBox(cell);
        if (!check || !check->isChecked())
            continue;
        // A row whose domain is no longer loaded is left out, even if it is still checked.
        const Domain *dm = DomainLookup::domainByID(cell->property("domainID").toInt());
        if (dm)
            checked.append({ dm->domainsID, dm->domains });
    }
    return checked;
}

void MainWindow2::openDomainRecords(int domainsID)
{
    Domain *dm = DomainLookup::domainByID(domainsID);
    if (!dm)
        return;
    currentDomain = dm;
    // The records are read into a copy: the loaded list may be reloaded while the
    // request waits, and the domain must then not be written through a stale pointer.
    Domain loading = *dm;
    g_user.getRecord(&loading);
    dm = DomainLookup::domainByID(domainsID);
    // The wait may have replaced the list, so the pointer set before the request is renewed here;
    // it becomes null if the domain is gone.
    currentDomain = dm;
    if (!dm)
        return;
    dm->records = loading.records;
    // The back pointers must name the list element, because the local copy ends with this call.
    for (Record &record : dm->records)
        record.dm = dm;
    dm->recordsStale = false;
    showRecords(dm);
}

// Returns true when the domain is locked and the user has been told, and callers then leave at
// once. dm is read only before the message box opens, since the element it refers to may be gone
// by the time the box closes.
bool MainWindow2::refuseLockedDomain(const Domain &dm)
{
    if (dm.userLock == 0)
        return false;
    g_user.msgbox(dm.domains + tr("<br/>该域名锁定中,请先解锁"), tr("锁定中"), 1);
    return true;
}

void MainWindow2::toggleDomainLock(int domainsID)
{
    const Domain *dm = DomainLookup::domainByID(domainsID);
    if (!dm)
        return;
    // The direction is fixed before the call and used for the request, the new state and the
    // messages alike. With userLock at 1, unlocking is true and a success stores 0.
    const bool unlocking = dm->userLock != 0;
    const QString id = QString::number(domainsID);
    const bool ok = unlocking ? g_user.unlockDomain(id) : g_user.lockDomain(id);
    Domain *after = DomainLookup::domainByID(domainsID);
    if (ok) {
        if (after)
            after->userLock = unlocking ? 0 : 1;
        showToast(unlocking ? tr("解锁成功") : tr("锁定成功"));
    } else {
        g_user.msgbox((unlocking ? tr("解锁失败 ") : tr("锁定失败 ")) + g_user.lastError, QString(), 1);
    }
    // The row is redrawn after a failure too, from the state that is then loaded. The fresh lookup
    // is needed because the message box may have waited; updateDomainRow ignores a null result.
    updateDomainRow(DomainLookup::domainByID(domainsID), false);
}

void MainWindow2::toggleDomainPause(int domainsID)
{
    const Domain *dm = DomainLookup::domainByID(domainsID);
    if (!dm || refuseLockedDomain(*dm))
        return;
    const QString id = QString::number(domainsID);
    bool ok = false;
    // A nonzero state means paused, so the button starts the domain; 0 means running, and it
    // pauses.
    const bool starting = dm->state != 0;
    if (starting) {
        ok = g_user.startDomain(id);
    } else {
        // Only pausing asks for confirmation, and any answer other than 1 cancels it. The name is
        // read before the box opens; dm must not be used after it.
        if (g_user.msgbox(dm->domains + tr("<br/>确定暂停该域名吗？"), tr("暂停"), 2) != 1)
            return;
        ok = g_user.pauseDomain(id);
    }
    if (ok) {
        if (Domain *after = DomainLookup::domainByID(domainsID))
            after->state = starting ? 0 : 1;
        showToast(starting ? tr("启用成功") : tr("暂停成功"));
    } else {
        g_user.msgbox((starting ? tr("启用失败 ") : tr("暂停失败 ")) + g_user.lastError, QString(), 1);
    }
    updateDomainRow(DomainLookup::domainByID(domainsID), false);
}

void MainWindow2::deleteDomainRow(int domainsID)
{
    const Domain *dm = DomainLookup::domainByID(domainsID);
    if (!dm || refuseLockedDomain(*dm))
        return;
    if (g_user.msgbox(tr("是否删除域名及对应解析？\n") + dm->domains, tr("是否删除"), 2) != 1)
        return;
    if (!g_user.delDomain(QString::number(domainsID))) {
        g_user.msgbox(g_user.lastError, QString(), 1);
        return;
    }
    showToast(tr("删除成功"));
    // The server has deleted the domain by now. If a reload during the wait already dropped it
    // from the list, there is nothing left to remove here.
    Domain *deleted = DomainLookup::domainByID(domainsID);
    if (!deleted)
        return;
    // The row goes before the list entry, because updateDomainRow finds it by the ID stored in the
    // domain.
    updateDomainRow(deleted, true);
    if (currentDomain == deleted)
        currentDomain = nullptr;
    for (int i = 0; i < g_user.domainList.size(); ++i) {
        if (g_user.domainList.at(i).domainsID == domainsID) {
            g_user.domainList.removeAt(i);
            break;
        }
    }
}

// ---- toolbar

void MainWindow2::on_checkBox_clicked()
{
    // The table may hold fewer rows than match, as a first build stops early. Checking all then
    // offers to build the rest; if the user declines, only the rows present are checked.
    if (ui->checkBox->isChecked() && ui->tableWidget->rowCount() < g_user.shownDomainCount) {
        // INT_MAX as the limit lets the appending build run to the end of the list.
        if (g_user.msgbox(tr("当前页内容较多,是否全部加载?"), QString(), 2, tr("是"), tr("否")) == 1)
            buildDomainTable(g_user.currentGroupID, true, INT_MAX);
    }
    // Read again, since the box may have been changed while the question or the build let events
    // through.
    const bool checked = ui->checkBox->isChecked();
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        if (QCheckBox *check = rowCheckBox(domainPropertyWidget(row)))
            check->setChecked(checked);
    }
}

void MainWindow2::on_comboBox_8_activated(int index)
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲操作的域名"));
        return;
    }
    // Entry 0 pauses and any other entry starts. The state stored on success follows the same
    // coding as in toggleDomainPause: 1 for paused, 0 for running.
    const bool pausing = index == 0;
    QStringList okList;
    QStringList failList;
    for (const CheckedDomain &item : checked) {
        const bool ok = pausing ? g_user.pauseDomain(item.name) : g_user.startDomain(item.name);
        // Looked up after each request, not before the loop. It is null if a reload dropped the
        // domain; the outcome is still reported by the name kept in item, and only the row update
        // is skipped.
        Domain *dm = DomainLookup::domainByID(item.domainsID);
        if (ok) {
            okList << item.name + (pausing ? tr(" 暂停成功") : tr(" 启用成功"));
            if (dm)
                dm->state = pausing ? 1 : 0;
        } else {
            // The lock note rests on the loaded state of the domain; without a loaded domain the
            // server's error stands alone.
            const bool locked = dm && dm->userLock != 0;
            failList << item.name + QStringLiteral(" : ")
                    + (locked ? tr("域名锁定中 ") + g_user.lastError : g_user.lastError);
        }
        updateDomainRow(dm, false);
    }
    reportBulkResult(okList, failList);
}

// Follows the same pattern as the pause and start action, with entry 0 locking and any other entry
// unlocking. The difference is in the report: even a single failure opens the result page here.
void MainWindow2::on_comboBox_9_activated(int index)
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲操作的域名"));
        return;
    }
    const bool locking = index == 0;
    QStringList okList;
    QStringList failList;
    for (const CheckedDomain &item : checked) {
        const bool ok = locking ? g_user.lockDomain(item.name) : g_user.unlockDomain(item.name);
        Domain *dm = DomainLookup::domainByID(item.domainsID);
        if (ok) {
            okList << item.name;
            if (dm)
                dm->userLock = locking ? 1 : 0;
        } else {
            failList << item.name + QLatin1Char(' ') + g_user.lastError;
        }
        updateDomainRow(dm, false);
    }
    if (failList.isEmpty())
        showToast(tr("操作成功"));
    else
        showResultLists(okList, failList);
}

// Chooses the report by the number of failures: none gives a toast, 1 to 5 a message box and 6 or
// more the result page. The successes are listed only on that page.
void MainWindow2::reportBulkResult(const QStringList &okList, const QStringList &failList)
{
    if (failList.isEmpty())
        showToast(tr("操作成功"));
    else if (failList.size() <= MostFailuresInNotice)
        g_user.msgbox(failureNotice(failList), tr("部分操作失败"), 1);
    else
        showResultLists(okList, failList);
}

void MainWindow2::on_pushButton_delS_clicked()
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲删除的域名"));
        return;
    }
    // IDs and names are collected side by side: the IDs are joined for one request, such as
    // "12,57", and the names are kept for the report.
    QStringList ids;
    QStringList names;
    for (const CheckedDomain &item : checked) {
        ids << QString::number(item.domainsID);
        names << item.name;
    }
    if (g_user.msgbox(tr("确定要删除 %1 个域名吗?").arg(checked.size()), tr("是否删除"), 2) != 1)
        return;
    QStringList errorIDs;
    // A false result means that the request failed as a whole, and nothing is reloaded. Domains
    // refused one by one come back in errorIDs after a successful call.
    if (!g_user.delDomainS(ids.join(QLatin1Char(',')), errorIDs)) {
        g_user.msgbox(tr("批量删除失败,原因:") + g_user.lastError, tr("失败"), 1);
        return;
    }
    // An ID that is no longer loaded has no name to report; it counts as deleted.
    QStringList failedNames;
    for (const QString &id : qAsConst(errorIDs)) {
        for (const Domain &dm : qAsConst(g_user.domainList)) {
            if (QString::number(dm.domainsID) == id)
                failedNames << dm.domains;
        }
    }
    if (failedNames.isEmpty()) {
        showToast(tr("批量删除成功"));
    } else {
        // Taking out the failed names leaves the successes: with three domains checked and one
        // refused, two names go to the first list and one to the second.
        for (const QString &name : qAsConst(failedNames))
            names.removeAll(name);
        showResultLists(names, failedNames);
    }
    // Must be set before the call below, because reloadForReselect fetches a list that is not
    // empty only when this flag is set.
    g_user.needDomainReload = true;
    reloadAndReselectGroup();
}

void MainWindow2::on_pushButton_25_clicked()
{
    const QList<CheckedDomain> checked = checkedDomains();
    // Checked domains replace the text of the field. With none checked the text already there
    // stays, and the steps below run on it all the same.
    if (!checked.isEmpty()) {
        ui->plainTextEdit_2->clear();
        for (const CheckedDomain &item : checked)
            ui->plainTextEdit_2->appendPlainText(item.name);
    }
    readDomainList();
    ui->commandLinkButton_2->click();
    ui->pushButton_43->click();
}

// The new text is not used here, as matchesSearch reads the field during a build. Clicking the
// checked group button again runs that group's handler under the new filter; with no button
// checked nothing happens.
void MainWindow2::on_lineEdit_search_textChanged(const QString &)
{
    if (QAbstractButton *checked = ui->buttonGroup_groups->checkedButton())
        checked->click();
}

void MainWindow2::on_pushButton_refDomain_clicked()
{
    // Disabled first, so that a second click cannot start another refresh while this one waits.
    ui->pushButton_refDomain->setEnabled(false);
    // Both flags have to be set before the click below, whose handlers run before click returns.
    g_user.needDomainReload = true;
    g_user.needGroupReload = true;
    ui->commandLinkButton->click();
    ui->pushButton_17->setChecked(true);
    showToast(tr("已刷新，%1个域名").arg(g_user.domainList.size()));
    // The pause of 2000 ms starts after the refresh steps, not at the click. Passing this as
    // context drops the timer if the window is destroyed first.
    QTimer::singleShot(RefreshPauseMs, this, [this]() { ui->pushButton_refDomain->setEnabled(true); });
}

void MainWindow2::on_pushButton_14_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_addDomain2);
}

// ---- result page

void MainWindow2::showResultLists(const QStringList &okList, const QStringList &failList)
{
    ui->stackedWidget->setCurrentWidget(ui->page_flist);
    // Cleared first because append adds to what an earlier report left behind.
    ui->textEdit_succ->clear();
    ui->textEdit_succ->append(okList.join(QLatin1Char('\n')));
    ui->textEdit_fail->clear();
    ui->textEdit_fail->append(failList.join(QLatin1Char('\n')));
}

void MainWindow2::on_pushButton_58_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_domain);
}

// ---- reloading

void MainWindow2::reloadAndReselectGroup()
{
    // Stays -1 when no group button is checked or the checked one has no gid; reloadForReselect
    // then matches no button.
    int groupID = -1;
    if (QAbstractButton *checked = ui->buttonGroup_groups->checkedButton()) {
        const QVariant gid = checked->property("gid");
        if (gid.isValid())
            groupID = gid.toInt();
    }
    ui->frame_dm->show();
    // The reload is put off by a timer so that the frame shown above can be painted before the
    // work begins. The nested loop keeps this call from returning until the reload is done, which
    // also keeps the captured loop alive.
    QEventLoop loop;
    QTimer::singleShot(1, &loop, [this, &loop, groupID]() {
        reloadForReselect(groupID);
        loop.quit();
    });
    loop.exec();
}

void MainWindow2::reloadForReselect(int groupID)
{
    bool domainsReloaded = false;
    if (g_user.domainList.isEmpty() || g_user.needDomainReload) {
        // Lowered before the request, so that a reload asked for during the wait raises it again
        // and is not lost.
        g_user.needDomainReload = false;
        const int currentID = currentDomain ? currentDomain->domainsID : 0;
        // Nothing may read the old list's elements while the new one arrives.
        currentDomain = nullptr;
        g_user.getDomain();
        // The current domain is carried over the reload by its ID, with 0 standing for none. It
        // becomes null if the new list no longer holds it.
        currentDomain = currentID ? DomainLookup::domainByID(currentID) : nullptr;
        domainsReloaded = true;
    }
    if (g_user.needGroupReload) {
        g_user.needGroupReload = false;
        g_user.getGroup();
    }
    RFdmFinish();

    QPushButton *groupButton = nullptr;
    for (const QPointer<QPushButton> &button : qAsConst(groupPageState.groupButtons)) {
        // The groupID >= 0 test keeps -1 from matching a button. The guarded pointer must be
        // tested too, since buttons may have been deleted.
        if (button && groupID >= 0 && button->property("gid").toInt() == groupID)
            groupButton = button;
    }
    if (groupButton) {
        groupButton->click();
    } else if (domainsReloaded) {
        // The group shown before is gone (or none was): show all domains, so that
        // no row stays from the list that was replaced.
        buildDomainTable(0, false, 0);
        ui->pushButton_17->setChecked(true);
    }
}
