/*
 * Writes the shown domain's records to a zone file and reads such a file back through a preview.
 * Both handlers ask the replaceable provider for a file name and fetch the full record list from
 * the service. Dialogs and service calls can outlast a Domain object, so an EntityRef is held
 * across them and resolved again afterwards. Import itself changes no record: it hands a computed
 * preview to ZoneImportDialog, whose applied signal leads to a reload of the record page.
 */
#include "ZoneFileActions.h"

#include "DialogPlacement.h"
#include "Domain.h"
#include "EntityRef.h"
#include "IdnNames.h"
#include "LiveCheckActions.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "Record.h"
#include "RecordListPage.h"
#include "User.h"
#include "ZoneImportDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>

namespace {

QString askWithDialog(bool save, const QString &suggested)
{
    const QString filter = QObject::tr("区域文件 (*.zone *.txt *.db);;所有文件 (*)");
    const QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    // With the window as its parent the dialog opens over it.
    QWidget *owner = DialogPlacement::ownerWindow();
    return save ? QFileDialog::getSaveFileName(owner, QObject::tr("导出区域文件"), suggested, filter, nullptr,
                                               options)
                : QFileDialog::getOpenFileName(owner, QObject::tr("导入区域文件"), suggested, filter, nullptr,
                                               options);
}

// One provider shared by all instances, made at first use. It is returned by reference so that
// setFileNameProvider can assign to it.
ZoneFileActions::FileNameProvider &provider()
{
    static ZoneFileActions::FileNameProvider p = askWithDialog;
    return p;
}

// Fresh records of the domain; null when the domain is gone or the load failed.
Domain *loadRecords(const EntityRef &ref)
{
    Domain *dm = ref.domain();
    if (!dm)
        return nullptr;
    // A result of 0 is ambiguous: a domain without records or a failed call. Only an empty
    // lastError makes it count as loaded.
    const bool loaded = g_user.getRecord(dm) > 0 || g_user.lastError.isEmpty();
    // Resolved a second time because the domain may have gone while the call waited; the earlier
    // pointer must not be used after it.
    dm = ref.domain();
    if (!dm || !loaded)
        return nullptr;
    // Cleared only after a successful load, so a failed one leaves the mark for a later attempt.
    dm->recordsStale = false;
    return dm;
}

} // namespace

void ZoneFileActions::setFileNameProvider(FileNameProvider p)
{
    // An empty function brings back the file dialog.
    provider() = p ? std::move(p) : FileNameProvider(askWithDialog);
}

ZoneImportDialog *ZoneFileActions::importDialog() const
{
    return dialog;
}

void ZoneFileActions::fail(const QString &text) const
{
    g_user.msgbox(text, tr("区域文件"), 1);
}

void ZoneFileActions::on_pushButton_zoneExport_clicked()
{
    const Domain *shown = host->recordListPage()->shownDomain();
    if (!shown)
        return;
    // The reference and the name are taken before the file dialog opens. Events run while it is
    // open, so the shown pointer is not used beyond this point.
    const EntityRef ref = EntityRef::toDomain(shown);
    const QString name = shown->domains;
    const QString fileName = provider()(true, QDir::home().filePath(name + QStringLiteral(".zone")));
    if (fileName.isEmpty())
        return;
    const bool withApex = ui->checkBox_zoneSoa->isChecked();
    Domain *dm = ref.domain();
    // Every record, not only the page the record page shows.
    QList<Record> all;
    // Covers three cases: the domain is gone, the load failed, or the domain went during the load.
    // The assignment inside the condition renews dm for the lines below.
    if (!dm || !g_user.getAllRecords(dm, all) || !(dm = ref.domain())) {
        fail(tr("读取解析记录失败: %1").arg(g_user.lastError));
        return;
    }
    const int nsGroupID = dm->nsGroupID;
    QList<ZoneExportRecord> records;
    for (const Record &r : qAsConst(all)) {
        ZoneExportRecord out;
        out.entry.host = r.record;
        out.entry.type = r.type;
        out.entry.value = r.value;
        out.entry.ttl = r.TTL;
        out.entry.mx = r.MX;
        out.viewID = r.viewID;
        out.viewName = r.viewName;
        out.paused = r.state != 0;
        records.append(out);
    }
    ZoneApex apex;
    apex.nameServers = g_user.planNameServers(nsGroupID);
    apex.hostmaster = QStringLiteral("hostmaster.") + name;
    // The UTC day as a number with two digits appended: 20300102 becomes 2030010200, which still
    // fits in 32 bits.
    apex.serial
        = static_cast<quint32>(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd")).toUInt())
        * 100u;
    int written = 0;
    // A null apex leaves the SOA and name server entries out. Otherwise they are counted in
    // written, which the sum below has to allow for.
    const QByteArray text = ZoneFile::write(name, records, 600, withApex ? &apex : nullptr, &written);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // export leaves an existing file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
        fail(tr("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // Records written as comments are those not in written, once the SOA and the name servers are
    // taken off. With 10 records, 2 name servers and 11 written, 11 - 3 = 8 records went out and 2
    // became comments.
    const int comments = records.size() - (written - (withApex ? 1 + apex.nameServers.size() : 0));
    showToast(comments > 0 ? tr("已导出 %1 条记录，另有 %2 条写为注释").arg(written).arg(comments)
                           : tr("已导出 %1 条记录").arg(written));
}

void ZoneFileActions::on_pushButton_zoneImport_clicked()
{
    const Domain *shown = host->recordListPage()->shownDomain();
    // A running import blocks another one, while a preview that is merely open is closed and
    // replaced further down.
    if (!shown || (dialog && dialog->running()))
        return;
    const EntityRef ref = EntityRef::toDomain(shown);
    const QString name = shown->domains;
    const QString fileName = provider()(false, QDir::homePath());
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(tr("无法读取文件 %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    // Never more than one byte past the cap is read; the reader refuses that.
    const QByteArray bytes = file.read(ZoneFile::MaxFileBytes + 1);
    ZoneReadResult read = ZoneFile::read(name, bytes);
    if (read.ok) {
        // A file written for another domain: its names can be moved onto this one.
        ZoneReadOptions options;
        // The file is parsed again with its names moved. An empty rebasedFrom means nothing had to
        // move, so no question is asked; the moved version is used only if the user agrees, and
        // otherwise the first reading stands.
        options.rebase = true;
        ZoneReadResult rebased = ZoneFile::read(name, bytes, options);
        if (rebased.ok && !rebased.rebasedFrom.isEmpty()
            && g_user.msgbox(tr("此文件是为 %1 编写的。<br/>是否把其中的名称改为 %2 下的名称再导入？")
                                 .arg(IdnNames::describe(rebased.rebasedFrom).toHtmlEscaped(),
                                      ZoneFile::printedName(IdnNames::describe(name)).toHtmlEscaped()),
                             tr("区域文件"), 2)
                == 1)
            read = std::move(rebased);
    }
    if (!read.ok) {
        fail(tr("不是可导入的区域文件，未做任何更改。\n%1").arg(read.error));
        return;
    }
    // The file is compared with every record, not only the page the page shows.
    Domain *dm = ref.domain();
    QList<Record> all;
    if (!dm || !g_user.getAllRecords(dm, all) || !ref.domain()) {
        fail(tr("读取解析记录失败: %1").arg(g_user.lastError));
        return;
    }
    QList<ZoneServiceRecord> service;
    for (const Record &r : qAsConst(all)) {
        ZoneServiceRecord s;
        s.recordID = r.recordID;
        // Filled by position, so the order has to match the members of ZoneEntry: host, type,
        // value, TTL, MX.
        s.entry = ZoneEntry { r.record, r.type, r.value, r.TTL, r.MX };
        s.viewID = r.viewID;
        s.viewName = r.viewName;
        s.paused = r.state != 0;
        service.append(s);
    }
    if (dialog)
        dialog->close();
    dialog = new ZoneImportDialog(ref, name, computeZonePreview(service, read), host->hostWidget());
    // The dialog deletes itself on closing, and the QPointer then turns null, so importDialog()
    // does not return a dead object.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ZoneImportDialog::liveCheckRequested, this,
            [this, name](const QList<LiveCheck::Record> &records, int nsGroupID) {
                host->liveCheckActions()->checkExpectations(tr("检查生效 - %1").arg(name), records,
                                                            g_user.planNameServers(nsGroupID));
            });
    // Captures the reference, not a Domain pointer, because the dialog outlives this function. The
    // page is redrawn only if it still shows that domain after the reload.
    connect(dialog, &ZoneImportDialog::applied, this, [this, ref] {
        Domain *dm = loadRecords(ref);
        if (dm && host->recordListPage()->shownDomain() == dm)
            host->recordListPage()->showRecords(dm);
    });
    dialog->show();
}
