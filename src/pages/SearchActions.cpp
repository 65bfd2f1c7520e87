// The search page's bulk actions: each runs on the results checked when it
// starts, one record call per record (the calls the record page makes), and
// ends with a result line per record.
#include "DomainListPage.h"
#include "EntityRef.h"
#include "IdTable.h"
#include "PageHost.h"
#include "ResultList.h"
#include "SearchIndex.h"
#include "SearchPage.h"
#include "User.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The state stored in a result after a successful pause; a successful start stores 0.
constexpr int PausedState = 2;

// What a call needs of the record's domain: its ID, its name and the record as
// the index read it (the state before, for the change journal). Never the
// window's own list, which a wait may reload.
Domain domainOf(const IndexedRecord &r)
{
    Domain dm;
    dm.domainsID = r.domainID;
    dm.domains = r.domain;
    dm.records.append(r.toRecord());
    return dm;
}

} // namespace

// Copies the checked results, so that a run keeps its own data while results changes under it.
// Checked IDs without a result are skipped. When nothing remains the user is told here, and
// callers simply return.
QList<IndexedRecord> SearchPage::capturedResults()
{
    QList<IndexedRecord> captured;
    for (int id : rows->checkedIDs()) {
        const auto it = results.constFind(id);
        if (it != results.constEnd())
            captured.append(*it);
    }
    if (captured.isEmpty())
        showToast(tr("请勾选欲操作的记录"));
    return captured;
}

void SearchPage::report(const QStringList &okList, const QStringList &failList)
{
    host->domainListPage()->showResultLists(okList, failList);
}

// Runs call on one record after another and sorts the records by its answer. A null string means
// failure; any other string, even an empty one, means success and is added to the record's
// description. A callback must therefore return QStringLiteral("") and not QString() when it has
// nothing to add.
void SearchPage::runOnResults(const QList<IndexedRecord> &records, const RecordCall &call)
{
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    QStringList okList;
    QStringList failList;
    QSet<int> touched;
    for (const IndexedRecord &r : records) {
        Domain dm = domainOf(r);
        // A domain a change was sent for is read again when next shown,
        // whatever its answer (a change in doubt may have been carried out).
        touched.insert(r.domainID);
        const QString done = call(dm, r);
        if (done.isNull()) {
            // The error text is read from g_user, so it has to be taken before the next call can
            // replace it.
            failList.append(describe(r) + QLatin1Char(':') + ResultList::failureText());
            continue;
        }
        okList.append(describe(r) + done);
        // The delete callback has already removed its result and row by now, so there is nothing
        // left to update.
        if (results.contains(r.recordID))
            updateRow(r.recordID);
    }
    // Domains are looked up by ID only now, since the list may have been reloaded during the
    // calls; one that is gone is skipped.
    for (int domainID : qAsConst(touched))
        if (Domain *live = EntityRef::toDomain(domainID).domain())
            live->recordsStale = true;
    report(okList, failList);
}

void SearchPage::pauseOrStartChecked(bool pause)
{
    const QList<IndexedRecord> captured = capturedResults();
    if (captured.isEmpty())
        return;
    runOnResults(captured, [this, pause](Domain &dm, const IndexedRecord &r) {
        if (!(pause ? g_user.pauseRecord(&dm, r.recordID) : g_user.startRecord(&dm, r.recordID)))
            return QString();
        // Looked up again after the call, because the result may have gone while it waited; r is
        // only the captured copy.
        if (auto it = results.find(r.recordID); it != results.end())
            it->state = pause ? PausedState : 0;
        return QStringLiteral("");
    });
}

void SearchPage::deleteChecked()
{
    const QList<IndexedRecord> captured = capturedResults();
    if (captured.isEmpty())
        return;
    // The number asked about and the records deleted come from the same capture, so checks changed
    // while the question is open have no effect.
    if (g_user.msgbox(tr("确定要删除选中的 %1 条记录吗？").arg(captured.size()), tr("是否删除"), 2) != 1)
        return;
    runOnResults(captured, [this](Domain &dm, const IndexedRecord &r) {
        if (!g_user.delRecord(&dm, r.recordID))
            return QString();
        results.remove(r.recordID);
        // The row is found by ID at this moment, as earlier deletions in the same run move the
        // rows below them up.
        rows->removeRow(rows->rowOf(r.recordID));
        return QStringLiteral("");
    });
}

void SearchPage::changeTtlOfChecked()
{
    bool valid = false;
    const int ttl = c.newTtl->text().toInt(&valid);
    // Empty text, text that is not a number, a number too large for int, zero and negatives all
    // stop here, before any record is captured.
    if (!valid || ttl <= 0) {
        flashInvalid(c.newTtl);
        return;
    }
    const QList<IndexedRecord> captured = capturedResults();
    if (captured.isEmpty())
        return;
    runOnResults(captured, [this, ttl](Domain &dm, const IndexedRecord &r) {
        if (!g_user.editRecord(&dm, r.recordID, QString(), QString(), QString(), QString::number(ttl)))
            return QString();
        if (auto it = results.find(r.recordID); it != results.end())
            it->ttl = ttl;
        // r still holds the TTL from before the run although the live result was just overwritten,
        // so a change from 600 to 300 reads "TTL 600 → 300".
        return QStringLiteral(" TTL %1 → %2").arg(r.ttl).arg(ttl);
    });
}

void SearchPage::changeLineOfChecked()
{
    // Checked before the conversion, since toInt would turn a missing choice into line ID 0.
    if (!c.newLine->currentData().isValid()) {
        flashInvalid(c.newLine);
        return;
    }
    // ID and name are read together before the run, so every record gets the same line even if the
    // box is changed during it.
    const int lineID = c.newLine->currentData().toInt();
    const QString lineName = c.newLine->currentText();
    const QList<IndexedRecord> captured = capturedResults();
    if (captured.isEmpty())
        return;
    runOnResults(captured, [this, lineID, lineName](Domain &dm, const IndexedRecord &r) {
        if (!g_user.editRecord(&dm, r.recordID, QString(), QString(), QString(), QString(), QString(),
                               QString::number(lineID)))
            return QString();
        if (auto it = results.find(r.recordID); it != results.end()) {
            it->lineID = lineID;
            it->line = lineName;
        }
        return QStringLiteral(" ") + r.line + QStringLiteral(" → ") + lineName;
    });
}

// Works out the new values and shows them without sending anything; runReplace does the sending
// once the user accepts. Records whose value would stay the same are left out of both.
void SearchPage::previewReplace()
{
    const QString find = c.findValue->text();
    if (find.isEmpty()) {
        flashInvalid(c.findValue);
        return;
    }
    const QString with = c.replaceValue->text();
    const QList<IndexedRecord> captured = capturedResults();
    if (captured.isEmpty())
        return;
    QList<Change> changes;
    for (const IndexedRecord &r : captured) {
        QString after = r.value;
        // Replaces every occurrence regardless of case: finding "ab" and putting "x" turns "ABcab"
        // into "xcx".
        after.replace(find, with, Qt::CaseInsensitive);
        // This comparison does respect case, so turning "Mail" into "mail" counts as a change.
        if (after != r.value)
            changes.append({ r.recordID, r.value, after });
    }
    if (changes.isEmpty()) {
        showToast(tr("选中的记录值都不含“%1”").arg(find));
        return;
    }
    // Closing an older preview rejects it, so its changes are not run.
    if (preview)
        preview->close();
    auto *dialog = new QDialog(host->hostWidget());
    preview = dialog;
    dialog->setObjectName(QStringLiteral("searchReplacePreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("替换记录值"));
    dialog->setAccessibleName(tr("替换记录值"));
    dialog->resize(680, 420);
    auto *layout = new QVBoxLayout(dialog);
    QString heading = tr("将修改以下 %1 条记录的记录值：").arg(changes.size());
    // With 5 records checked and 3 that change, the heading names 3 and adds that 2 stay as they
    // are.
    if (changes.size() < captured.size())
        heading += tr("另有 %1 条不含该文字，不会修改。").arg(captured.size() - changes.size());
    auto *label = new QLabel(heading, dialog);
    label->setAccessibleName(heading);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *table = new QTableWidget(changes.size(), 3, dialog);
    table->setObjectName(QStringLiteral("previewTable"));
    table->setAccessibleName(tr("修改预览"));
    table->setHorizontalHeaderLabels({ tr("记录"), tr("修改前"), tr("修改后") });
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < changes.size(); ++row) {
        const IndexedRecord &r = results.value(changes.at(row).recordID);
        // The host "@" stands for the domain itself, so it shows just the domain, while "www" is
        // put before it with a dot.
        const QString name = r.host == QLatin1String("@") ? r.domain : r.host + QLatin1Char('.') + r.domain;
        const QString texts[]
            = { name + QLatin1Char(' ') + r.type, changes.at(row).before, changes.at(row).after };
        for (int column = 0; column < 3; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *apply = buttons->addButton(tr("确定替换"), QDialogButtonBox::AcceptRole);
    apply->setAccessibleName(tr("确定替换"));
    apply->setObjectName(QStringLiteral("applyReplace"));
    QPushButton *cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(tr("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The run starts after the preview is gone; it acts on what the preview showed.
    connect(
        dialog, &QDialog::accepted, this, [this, changes]() { runReplace(changes); }, Qt::QueuedConnection);
    // show returns at once and the function ends with the preview still open, which is why the
    // handler above holds its own copy of changes.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// Results removed since the preview are dropped, and the new values are taken from the preview
// rather than worked out again.
void SearchPage::runReplace(const QList<Change> &changes)
{
    // It acts on what the preview showed, of the results still there.
    QList<IndexedRecord> records;
    // Keyed by record ID, because the callback is given only the record and not its Change.
    QHash<int, QString> after;
    for (const Change &change : changes) {
        const auto it = results.constFind(change.recordID);
        if (it == results.constEnd())
            continue;
        records.append(*it);
        after.insert(change.recordID, change.after);
    }
    runOnResults(records, [this, after](Domain &dm, const IndexedRecord &r) {
        const QString value = after.value(r.recordID);
        if (!g_user.editRecord(&dm, r.recordID, QString(), QString(), value))
            return QString();
        if (auto it = results.find(r.recordID); it != results.end())
            it->value = value;
        // The arrow keeps the answer from being null even when the new value is empty, so the
        // record still counts as done.
        return QStringLiteral(" → ") + value;
    });
}
