// The record page: showing a domain's records, and the toolbar (select all, bulk
// delete, bulk pause and start, refresh, back, batch jobs).
//
// Every call to the service waits in a nested event loop in which other handlers
// may reload the domain list or the records. Handlers therefore carry record IDs
// beside the pointers they hold, and look both up again after each wait.
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordTable.h"
#include "User.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTimer>

using namespace RecordTable;

namespace {

constexpr int RefreshLockMs = 2000;
const char *const HeaderStyle
    = "border:none;border-bottom:1px solid #E1E1E1;font:bold 14px \"黑体\";color:#292929";

// A checked display row as the table shows it: the pointer it holds (not yet
// checked against the live list), the record's ID and the host it shows.
struct CheckedRow
{
    Record *rec = nullptr;
    int recordID = 0;
    QString host;
};

QCheckBox *rowCheckBox(const QWidget *cell)
{
    return cell ? qobject_cast<QCheckBox *>(cell->property(CheckBoxProperty).value<QObject *>()) : nullptr;
}

QList<CheckedRow> checkedRows(const QTableWidget *table, int propertyColumn)
{
    QList<CheckedRow> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QWidget *cell = table->cellWidget(row, propertyColumn);
        const QCheckBox *check = rowCheckBox(cell);
        auto *rec = cell ? cell->property(RecordProperty).value<Record *>() : nullptr;
        const QTableWidgetItem *header = table->verticalHeaderItem(row);
        if (!check || !check->isChecked() || !rec || !header)
            continue;
        const auto *hostButton
            = qobject_cast<QPushButton *>(cell->property(HostButtonProperty).value<QObject *>());
        rows.append({ rec, header->data(RecordIDRole).toInt(), hostButton ? hostButton->text() : QString() });
    }
    return rows;
}

} // namespace

Domain *MainWindow2::recordPageDomain() const
{
    return RecordPageState::findDomain(currentDomain, recordPage.domainID);
}

int MainWindow2::recordRowOf(const Record *rec) const
{
    const QTableWidget *table = ui->tableR;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *header = table->verticalHeaderItem(row);
        if (header && header->data(RecordRole).value<Record *>() == rec)
            return row;
    }
    return -1;
}

// A record a handler held is still the one the table shows when it is an element
// of the page domain's records with the same ID and it was shown since it was
// loaded (the loader gives fresh records row -1, even where a new record reuses
// the address of an old one).
bool MainWindow2::isShownRecord(const Record *rec, int recordID) const
{
    return RecordPageState::holdsRecord(recordPageDomain(), rec, recordID) && rec->row >= 0;
}

void MainWindow2::showRecords(Domain *dm)
{
    if (!dm)
        return;
    currentDomain = dm;
    recordPage.domainID = dm->domainsID;

    QLabel *title = ui->label_domain;
    title->setText(title->fontMetrics().elidedText(dm->domains, Qt::ElideRight, title->width()));

    QTableWidget *table = ui->tableR;
    for (int row = 0; row < table->rowCount(); ++row)
        forgetRowWidgets(row);
    table->clearContents();
    table->setRowCount(0);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setStyleSheet(QString::fromUtf8(HeaderStyle));
    header->setFixedHeight(RowHeight);
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, ColumnWidths[column]);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);

    ui->stacked_3->setCurrentWidget(ui->page_record);

    // Const access: a non-const walk could detach the list and move the records.
    for (const Record &record : qAsConst(dm->records)) {
        auto *rec = const_cast<Record *>(&record);
        const int row = table->rowCount();
        table->insertRow(row);
        auto *item = new QTableWidgetItem;
        item->setData(RecordRole, QVariant::fromValue(rec));
        item->setData(RecordIDRole, rec->recordID);
        table->setVerticalHeaderItem(row, item);
        showRecordRow(rec);
    }
}

QList<Record *> MainWindow2::checkedRecords() const
{
    QList<Record *> records;
    for (const CheckedRow &row : checkedRows(ui->tableR, recordPropertyColumn)) {
        if (isShownRecord(row.rec, row.recordID))
            records.append(row.rec);
    }
    return records;
}

// Loads the page domain's records again and rebuilds the table; used when a
// handler finds that the rows no longer match the loaded records.
void MainWindow2::reloadRecordPage()
{
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    g_user.getRecord(dm);
    dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    showRecords(dm);
}

// The domain of the page is gone (the domain list was reloaded without it).
void MainWindow2::leaveRecordPage()
{
    ui->stacked_3->setCurrentWidget(ui->page_dmdm);
}

void MainWindow2::on_checkBoxR_clicked(bool checked)
{
    QTableWidget *table = ui->tableR;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QCheckBox *check = rowCheckBox(table->cellWidget(row, recordPropertyColumn)))
            check->setChecked(checked);
    }
}

void MainWindow2::on_btnDelR_clicked()
{
    const QList<CheckedRow> rows = checkedRows(ui->tableR, recordPropertyColumn);
    if (rows.isEmpty()) {
        showToast(tr("请勾选欲删除的主机记录"));
        return;
    }
    QStringList ids;
    for (const CheckedRow &row : rows)
        ids.append(QString::number(row.recordID));
    if (g_user.msgbox(tr("确定要删除 ") + QString::number(rows.size()) + tr(" 个记录吗?"), tr("是否删除"), 2)
        != 1)
        return;
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }

    QStringList errlist;
    QStringList msglist;
    if (!g_user.delRecordS(dm, ids.join(QLatin1Char(',')), errlist, msglist)) {
        g_user.msgbox(tr("批量删除失败,原因:") + g_user.lastError, tr("失败"), 1);
    } else {
        // Failures are matched to the rows by position, so that a host shared by
        // several records (such as "@") is reported once per failed record and
        // stays in the success list for the records that were deleted.
        QStringList deleted;
        QStringList failed;
        for (int i = 0; i < rows.size(); ++i) {
            const int k = errlist.indexOf(ids.at(i));
            if (k < 0)
                deleted.append(rows.at(i).host);
            else
                failed.append(rows.at(i).host + QLatin1Char(':') + msglist.value(k));
        }
        if (failed.isEmpty())
            showToast(tr("批量删除成功"));
        else
            showResultLists(deleted, failed);
    }
    reloadRecordPage();
}

void MainWindow2::on_cbRcsPause_activated(int index)
{
    const QList<CheckedRow> rows = checkedRows(ui->tableR, recordPropertyColumn);
    if (rows.isEmpty()) {
        showToast(tr("请勾选欲操作的主机记录"));
        return;
    }
    const bool pause = index == 0;
    QString failure;
    bool rowsOutdated = false;
    for (const CheckedRow &row : rows) {
        Domain *dm = recordPageDomain();
        if (!dm) {
            leaveRecordPage();
            return;
        }
        const bool ok = pause ? g_user.pauseRecord(dm, row.recordID) : g_user.startRecord(dm, row.recordID);
        if (!ok)
            failure = g_user.lastError;
        if (!isShownRecord(row.rec, row.recordID)) {
            rowsOutdated = true;
            continue;
        }
        if (ok)
            row.rec->state = pause ? 2 : 0;
        showRecordRow(row.rec);
    }
    showToast(failure.isEmpty() ? tr("操作成功") : failure);
    if (rowsOutdated)
        reloadRecordPage();
}

void MainWindow2::on_pushButton_15_clicked()
{
    activateRowAdd();
}

void MainWindow2::on_pushButton_30_clicked()
{
    ui->pushButton_30->setEnabled(false);
    Domain *dm = recordPageDomain();
    if (dm) {
        const int count = g_user.getRecord(dm);
        showToast(tr("已刷新，%1个解析记录").arg(count));
        dm = recordPageDomain();
    }
    if (dm) {
        showRecords(dm);
        ui->checkBoxR->setChecked(false);
    } else {
        leaveRecordPage();
    }
    QTimer::singleShot(RefreshLockMs, this, [this]() { ui->pushButton_30->setEnabled(true); });
}

void MainWindow2::on_pushButton_31_clicked()
{
    ui->stacked_3->setCurrentWidget(ui->page_dmdm);
}

void MainWindow2::on_pushButton_Rbat_clicked()
{
    ui->commandLinkButton_2->click();
}
