// The history page: the journal's entries in the one table class, with lazy
// rows so that a journal of a million entries opens at once, the filters, and
// undo, restore and export.
#include "HistoryPage.h"

#include "ChangeJournal.h"
#include "FocusRing.h"
#include "IdTable.h"
#include "JournalExport.h"
#include "JournalUndo.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "RecordListPage.h"
#include "ResultList.h"
#include "User.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Lists the change journal in a filtered table and starts undo, restore and export from it. The
// constructor builds the widgets once; after that reload reads the IDs matching the filter fields
// and gives them to the IdTable, which calls makeRow to fill a row from its journal entry. Undoing
// a change, undoing a run and restoring deleted records all end in showUndoLines, which prints a
// line per result and reloads the table. The journal is fetched anew by each operation and may be
// null, so they check it before use.
enum Column { TimeColumn, DomainColumn, KindColumn, ChangeColumn, OutcomeColumn, RunColumn, ColumnCount };

// The table is built once and holds untranslated literals marked for translation; tr runs at each
// call, so the text follows the translator installed at that time.
QString kindText(const QString &kind)
{
    static const QHash<QString, const char *> names {
        { QStringLiteral("record.create"), QT_TRANSLATE_NOOP("HistoryPage", "添加记录") },
        { QStringLiteral("record.modify"), QT_TRANSLATE_NOOP("HistoryPage", "修改记录") },
        { QStringLiteral("record.delete"), QT_TRANSLATE_NOOP("HistoryPage", "删除记录") },
        { QStringLiteral("record.pause"), QT_TRANSLATE_NOOP("HistoryPage", "暂停记录") },
        { QStringLiteral("record.start"), QT_TRANSLATE_NOOP("HistoryPage", "启用记录") },
        { QStringLiteral("domain.add"), QT_TRANSLATE_NOOP("HistoryPage", "添加域名") },
        { QStringLiteral("domain.delete"), QT_TRANSLATE_NOOP("HistoryPage", "删除域名") },
        { QStringLiteral("domain.pause"), QT_TRANSLATE_NOOP("HistoryPage", "暂停域名") },
        { QStringLiteral("domain.start"), QT_TRANSLATE_NOOP("HistoryPage", "启用域名") },
        { QStringLiteral("domain.lock"), QT_TRANSLATE_NOOP("HistoryPage", "锁定域名") },
        { QStringLiteral("domain.unlock"), QT_TRANSLATE_NOOP("HistoryPage", "解锁域名") },
        { QStringLiteral("domain.move"), QT_TRANSLATE_NOOP("HistoryPage", "移动分组") },
        { QStringLiteral("group.create"), QT_TRANSLATE_NOOP("HistoryPage", "新建分组") },
        { QStringLiteral("group.rename"), QT_TRANSLATE_NOOP("HistoryPage", "修改分组") },
        { QStringLiteral("group.delete"), QT_TRANSLATE_NOOP("HistoryPage", "删除分组") },
    };
    // A kind missing from the table yields a null pointer and is then shown as its raw name.
    const char *name = names.value(kind);
    return name ? HistoryPage::tr(name) : kind;
}

QString outcomeText(ChangeOutcome outcome)
{
    switch (outcome) {
    case ChangeOutcome::InDoubt:
        return HistoryPage::tr("未确定");
    case ChangeOutcome::Applied:
        return HistoryPage::tr("已完成");
    case ChangeOutcome::Refused:
        return HistoryPage::tr("被拒绝");
    case ChangeOutcome::NotApplied:
        return HistoryPage::tr("未生效");
    }
    // Reached for a value outside the four outcomes, which gives an empty cell. The switch has no
    // default, so a compiler can warn when an outcome is added.
    return QString();
}

} // namespace

HistoryPage::HistoryPage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
{
    // Built in the constructor, so the other methods can rely on the table and the filter fields.
    build();
}

// Null when no change sink is set or the sink is some other class. The result is looked up each
// time instead of being kept, so a sink replaced later is noticed.
ChangeJournal *HistoryPage::journal()
{
    return dynamic_cast<ChangeJournal *>(User::changeSink());
}

void HistoryPage::build()
{
    pageWidget = new QWidget(ui->stackedWidget);
    pageWidget->setObjectName(QStringLiteral("page_history"));
    auto *layout = new QVBoxLayout(pageWidget);
    auto *filters = new QHBoxLayout;
    // Makes a filter field, adds it to the row and returns it. Fields appear in the order of the
    // calls, and the text takes effect on Enter, not while typing.
    const auto field = [this, filters](const char *name, const QString &hint) {
        auto *edit = new QLineEdit(pageWidget);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(hint);
        edit->setAccessibleName(hint);
        edit->setMinimumHeight(28);
        filters->addWidget(edit);
        connect(edit, &QLineEdit::returnPressed, this, &HistoryPage::reload);
        return edit;
    };
    domainFilter = field("lineEdit_historyDomain", tr("按域名筛选"));
    runFilter = field("lineEdit_historyRun", tr("按批次筛选"));
    outcomeFilter = new QComboBox(pageWidget);
    outcomeFilter->setObjectName(QStringLiteral("comboBox_historyOutcome"));
    outcomeFilter->setAccessibleName(tr("按结果筛选"));
    // A list view as pop-up, as the window's other choosers have, lets the style
    // sheets reach the drop-down items.
    outcomeFilter->setView(new QListView(outcomeFilter));
    // The item data is what filter() passes on: -1 for all outcomes, otherwise the number of the
    // outcome.
    outcomeFilter->addItem(tr("全部结果"), -1);
    for (ChangeOutcome outcome : { ChangeOutcome::InDoubt, ChangeOutcome::Applied, ChangeOutcome::Refused,
                                   ChangeOutcome::NotApplied })
        outcomeFilter->addItem(outcomeText(outcome), int(outcome));
    filters->addWidget(outcomeFilter);
    // Connected after the items are in, because adding the first one changes the current index and
    // would call reload before rows exists.
    connect(outcomeFilter, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &HistoryPage::reload);
    searchField = field("lineEdit_historySearch", tr("搜索主机记录或记录值"));
    layout->addLayout(filters);

    table = new QTableWidget(pageWidget);
    table->setObjectName(QStringLiteral("tableWidget_history"));
    table->setAccessibleName(tr("变更历史"));
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(
        { tr("时间"), tr("域名"), tr("操作"), tr("变更前 → 变更后"), tr("结果"), tr("批次") });
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(false);
    // The change column takes the width that the fixed columns leave over, as its text is the
    // longest.
    table->horizontalHeader()->setSectionResizeMode(ChangeColumn, QHeaderView::Stretch);
    table->setColumnWidth(TimeColumn, 130);
    table->setColumnWidth(DomainColumn, 120);
    table->setColumnWidth(KindColumn, 70);
    table->setColumnWidth(OutcomeColumn, 60);
    table->setColumnWidth(RunColumn, 60);
    layout->addWidget(table, 1);
    rows = new IdTable(table, this);
    // The maker gets a row number and an entry ID and fills in the cells; no entry is read before
    // a row is asked for.
    rows->setRowMaker([this](int row, int id) { makeRow(row, id); });
    // Scrolling brings further rows into view, so each move of the bar asks for those now due.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, rows, [this] { rows->makeDueRows(); });

    auto *buttons = new QHBoxLayout;
    countLabel = new QLabel(pageWidget);
    countLabel->setObjectName(QStringLiteral("label_historyCount"));
    buttons->addWidget(countLabel, 1);
    // Makes a button wired to the given member function; the object name is what finds it from
    // outside, the text is also its accessible name.
    const auto button = [this, buttons](const char *name, const QString &text, void (HistoryPage::*slot)()) {
        auto *b = new QPushButton(text, pageWidget);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(text);
        b->setMinimumSize(96, 30);
        FocusRing::keepTextRoom(b);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button("pushButton_historyRefresh", tr("刷新并确认"), &HistoryPage::settleNow);
    button("pushButton_historyUndo", tr("撤销所选"), &HistoryPage::undoSelected);
    button("pushButton_historyUndoRun", tr("撤销整批"), &HistoryPage::undoRun);
    button("pushButton_historyRestore", tr("恢复已删除的记录"), &HistoryPage::restoreDeleted);
    button("pushButton_historyExport", tr("导出"), &HistoryPage::exportShown);
    layout->addLayout(buttons);

    resultLines = new QTextEdit(pageWidget);
    resultLines->setObjectName(QStringLiteral("textEdit_historyResult"));
    resultLines->setAccessibleName(tr("撤销结果"));
    resultLines->setReadOnly(true);
    resultLines->setMaximumHeight(110);
    // Takes no room until the first undo, when showUndoLines brings it up.
    resultLines->hide();
    layout->addWidget(resultLines);
    ui->stackedWidget->addWidget(pageWidget);
}

// Reloads at each visit, so changes made on other pages since the last one are listed.
void HistoryPage::showPage()
{
    ui->stackedWidget->setCurrentWidget(pageWidget);
    reload();
}

// Reads the fields at the time of the call and limits the result to the account in use. reload and
// exportShown share it, so the same field contents select the same entries for both.
JournalFilter HistoryPage::filter() const
{
    JournalFilter f;
    f.account = g_user.email;
    f.domain = domainFilter->text().trimmed();
    f.runID = runFilter->text().trimmed();
    f.outcome = outcomeFilter->currentData().toInt();
    f.text = searchField->text().trimmed();
    return f;
}

void HistoryPage::reload()
{
    // Cleared before the journal is checked, so a closed journal leaves an empty table and not the
    // rows of an earlier load.
    rows->clear(false);
    ChangeJournal *j = journal();
    if (!j) {
        countLabel->setText(tr("变更日志未打开"));
        return;
    }
    // Only IDs are fetched here, which keeps a long journal quick to open; the entries follow row
    // by row in makeRow.
    const QVector<qint64> found = j->ids(filter());
    QVector<int> ids;
    ids.reserve(found.size());
    for (const qint64 id : found)
        ids.append(int(id));
    rows->appendRows(ids);
    rows->makeDueRows(true);
    // Counts all matches, including rows that have not been filled in yet.
    countLabel->setText(tr("共 %1 条").arg(ids.size()));
}

int HistoryPage::shownCount() const
{
    return rows->rowCount();
}

// Can run long after reload, for instance while scrolling, so the journal is looked up again;
// without one the row stays blank.
void HistoryPage::makeRow(int row, int id)
{
    ChangeJournal *j = journal();
    if (!j)
        return;
    const JournalEntry e = j->entry(id);
    // The time is a label set as cell widget, so this column has no item, unlike the others. The
    // stored milliseconds since the epoch are shown in local time.
    auto *time
        = new QLabel(QDateTime::fromMSecsSinceEpoch(e.at).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    table->setCellWidget(row, TimeColumn, time);
    // The table takes ownership of the item. The tool tip repeats the text, which a narrow column
    // may cut short.
    const auto item = [this, row](int column, const QString &text) {
        auto *cell = new QTableWidgetItem(text);
        cell->setToolTip(text);
        table->setItem(row, column, cell);
    };
    item(DomainColumn, e.domain);
    item(KindColumn, kindText(e.kind) + (e.undoes ? tr("（撤销）") : QString()));
    item(ChangeColumn, JournalUndo::describe(e));
    // A message is appended to the outcome after a colon; without one the outcome stands alone.
    item(OutcomeColumn,
         outcomeText(e.outcome) + (e.message.isEmpty() ? QString() : QStringLiteral(": ") + e.message));
    item(RunColumn, e.runID);
}

// Returns 0 when no row is current, so 0 must never be the ID of an entry.
qint64 HistoryPage::selectedEntry() const
{
    const int row = table->currentRow();
    return row < 0 ? 0 : rows->idAt(row);
}

// With wholeRun set, runID decides what is undone and ids is ignored; otherwise it is the other
// way round. Callers ask for any confirmation beforehand, as nothing is asked here.
void HistoryPage::showUndoLines(const QString &heading, const QVector<qint64> &ids, bool wholeRun,
                                const QString &runID)
{
    ChangeJournal *j = journal();
    if (!j)
        return;
    // Must stay a named local: it marks the bulk operation until the method returns, the reload
    // included. If it did not start, nothing is undone.
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    JournalUndo undo(*j);
    const QVector<JournalUndo::Line> lines = wholeRun ? undo.undoRun(runID) : undo.undo(ids);
    resultLines->clear();
    resultLines->show();
    ResultList::appendLine(resultLines, heading);
    int done = 0;
    for (const JournalUndo::Line &line : lines) {
        ResultList::appendLine(resultLines,
                               (line.ok ? tr("成功") : tr("未撤销")) + QLatin1Char('\t') + line.text);
        // A bool adds 0 or 1, so done counts the successes: five lines with three successes are
        // reported as 3 and 2.
        done += line.ok;
    }
    showToast(tr("撤销完成：%1 成功，%2 未撤销").arg(done).arg(lines.size() - done));
    // Undoing changes the journal, so the list is read again.
    reload();
}

void HistoryPage::undoSelected()
{
    const qint64 id = selectedEntry();
    if (id == 0) {
        showToast(tr("请先选择一条记录"));
        return;
    }
    // The box returns 1 for the confirming button; any other answer leaves everything as it is.
    if (g_user.msgbox(tr("确定撤销所选的变更吗？"), tr("撤销"), 2) != 1)
        return;
    showUndoLines(tr("撤销所选的变更"), { id }, false, QString());
}

void HistoryPage::undoRun()
{
    ChangeJournal *j = journal();
    const qint64 id = selectedEntry();
    // Empty without a journal, without a selection, or when the entry belongs to no run; all three
    // end in the same message.
    const QString runID = j && id ? j->entry(id).runID : QString();
    if (runID.isEmpty()) {
        showToast(tr("所选的变更不属于任何批次"));
        return;
    }
    // A runID that is not empty implies a journal, so j needs no further check. The count comes
    // from the whole run, so it includes entries that the filter fields hide.
    if (g_user.msgbox(tr("确定撤销整批 %1 的 %2 项变更吗？").arg(runID).arg(j->run(runID).size()), tr("撤销"),
                      2)
        != 1)
        return;
    showUndoLines(tr("撤销整批 %1").arg(runID), {}, true, runID);
}

void HistoryPage::settleNow()
{
    // The domain list, and the records of every domain with entries in doubt,
    // read again: the reads settle what they can.
    ChangeJournal *j = journal();
    if (!j)
        return;
    // Comes first because the lookup by domain ID below works on the loaded domain list.
    g_user.getDomain();
    g_user.needDomainReload = true;
    // A filter of its own, independent of the fields on the page, so entries hidden from view are
    // settled too.
    JournalFilter open;
    open.account = g_user.email;
    open.outcome = int(ChangeOutcome::InDoubt);
    // A set, so that each domain is read once: five open entries in two domains cost two reads.
    QSet<int> domains;
    for (const JournalEntry &e : j->entries(open)) {
        // Entries about domains and groups need no record read; getDomain and getGroup cover them.
        if (e.kind.startsWith(QLatin1String("record.")))
            domains.insert(e.domainID);
    }
    for (const int domainID : domains) {
        // A domain that is no longer in the list gives null and is skipped.
        if (Domain *dm = EntityRef::toDomain(domainID).domain()) {
            // The records themselves are thrown away; the list is there because the call needs
            // somewhere to put them.
            QList<Record> all;
            g_user.getAllRecords(dm, all);
        }
    }
    g_user.getGroup();
    reload();
}

void HistoryPage::restoreDeleted()
{
    // The domain of the filter, else the one the record page shows.
    ChangeJournal *j = journal();
    const Domain *dm = domainFilter->text().trimmed().isEmpty() ? host->recordListPage()->shownDomain()
                                                                : g_user.domain2ptr(domainFilter->text());
    if (!j || !dm) {
        showToast(tr("请先在“按域名筛选”中填写域名"));
        return;
    }
    // Everything needed from dm is taken before the dialog runs, since its event loop may let the
    // domain list be reloaded. Do not use dm after exec.
    const QVector<JournalEntry> deleted = j->deletedRecords(g_user.email, dm->domainsID);
    QDialog dialog(host->hostWidget());
    dialog.setObjectName(QStringLiteral("dialog_restoreDeleted"));
    dialog.setWindowTitle(tr("恢复已删除的记录") + QStringLiteral(" - ") + dm->domains);
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("listWidget_deleted"));
    list->setAccessibleName(tr("已删除的记录"));
    for (const JournalEntry &e : deleted) {
        // Constructed with the list as parent, the item adds itself. Of the description only the
        // part before the first arrow is kept, so "A → B" is shown as "A", the state before the
        // deletion.
        auto *item = new QListWidgetItem(
            QDateTime::fromMSecsSinceEpoch(e.at).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss  "))
                + JournalUndo::describe(e).section(QStringLiteral(" → "), 0, 0),
            list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // The entry's ID travels with the item, so the choice does not depend on list positions.
        item->setData(Qt::UserRole, e.id);
    }
    layout->addWidget(list);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Ok)->setText(tr("恢复"));
    box->button(QDialogButtonBox::Ok)->setAccessibleName(tr("恢复"));
    box->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    box->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("取消"));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    // The dialog lives on the stack and owns the list, so the ticks can still be read after exec
    // returns. Cancelling restores nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QVector<qint64> chosen;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            chosen.append(list->item(i)->data(Qt::UserRole).toLongLong());
    }
    // Restoring a record means undoing its delete entry, so the chosen IDs take the same path as
    // an ordinary undo. With nothing ticked the method ends quietly.
    if (!chosen.isEmpty())
        showUndoLines(tr("恢复已删除的记录"), chosen, false, QString());
}

void HistoryPage::exportShown()
{
    ChangeJournal *j = journal();
    if (!j)
        return;
    // A name typed without a suffix gets the chosen type's, before the dialog
    // asks whether to replace a file of that name.
    const QString csvType = tr("CSV 文件 (*.csv)");
    const QString jsonType = tr("JSON 文件 (*.json)");
    QFileDialog dialog(host->hostWidget(), tr("导出变更历史"));
    dialog.setObjectName(QStringLiteral("fileDialog_historyExport"));
    dialog.setAccessibleName(dialog.windowTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ csvType, jsonType });
    // Matches the first name filter, which is the one selected at the start; filterSelected is
    // emitted only when the user picks another.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, jsonType](const QString &type) {
        dialog.setDefaultSuffix(type == jsonType ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Read after the dialog has closed, so entries added while it was open are included.
    const QVector<JournalEntry> entries = j->entries(filter());
    // The file name decides the format, not the chosen type: "history.JSON" is written as JSON,
    // "history.txt" as CSV.
    const QByteArray bytes = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
        ? JournalExport::json(entries)
        : JournalExport::csv(entries);
    QFile file(path);
    // Truncate empties an existing file first. Writing fewer bytes than asked counts as a failure,
    // just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        g_user.msgbox(tr("导出失败：") + file.errorString(), QString(), 1);
        return;
    }
    showToast(tr("已导出 %1 条").arg(entries.size()));
}
