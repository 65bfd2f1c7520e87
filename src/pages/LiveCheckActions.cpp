#include "LiveCheckActions.h"

#include "Domain.h"
#include "IdnNames.h"
#include "LiveCheckDialog.h"
#include "MainWindow2.h"
#include "RecordListPage.h"
#include "User.h"

#include <algorithm>

namespace {
// Deleted records remembered per domain for the whole-page check.
constexpr int MaxDeletedPerDomain = 200;
} // namespace

LiveCheck::Record LiveCheckActions::expectation(const Domain &dm, const Record &rec, bool present)
{
    LiveCheck::Record e;
    const QString zone = IdnNames::toAscii(dm.domains).toLower();
    const QString host = rec.record.trimmed();
    e.name = host.isEmpty() || host == QLatin1String("@")
        ? zone
        : IdnNames::toAscii(host).toLower() + QLatin1Char('.') + zone;
    e.type = rec.type.trimmed().toUpper();
    e.value = rec.value;
    e.mx = rec.MX;
    e.present = present && rec.state == 0 && dm.state == 0;
    e.label = QStringLiteral("%1  %2  %3").arg(IdnNames::toUnicode(host), e.type, rec.value.left(100));
    if (e.type == QLatin1String("MX"))
        e.label += QStringLiteral("  MX %1").arg(rec.MX);
    return e;
}

LiveCheckDialog *LiveCheckActions::dialog() const
{
    return lastDialog.data();
}

void LiveCheckActions::noteDeleted(int domainID, const LiveCheck::Record &gone)
{
    QList<LiveCheck::Record> &list = deleted[domainID];
    list.append(gone);
    while (list.size() > MaxDeletedPerDomain)
        list.removeFirst();
}

void LiveCheckActions::checkRecords(const Domain *dm, const QList<const Record *> &records,
                                    const QList<LiveCheck::Record> &more)
{
    if (!dm)
        return;
    QList<LiveCheck::Record> expected;
    for (const Record *rec : records)
        expected.append(expectation(*dm, *rec));
    expected += more;
    checkExpectations(tr("检查生效 - %1").arg(IdnNames::toUnicode(dm->domains)), expected,
                      g_user.planNameServers(dm->nsGroupID));
}

void LiveCheckActions::checkExpectations(const QString &title, const QList<LiveCheck::Record> &records,
                                         const QStringList &nameServers)
{
    if (records.isEmpty()) {
        showToast(tr("没有需要检查的记录"));
        return;
    }
    auto *dialog = new LiveCheckDialog(title, window);
    lastDialog = dialog;
    dialog->show();
    dialog->start(records, nameServers);
}

void LiveCheckActions::on_pushButton_liveCheck_clicked()
{
    const Domain *dm = window->recordListPage()->shownDomain();
    if (!dm)
        return;
    QList<const Record *> shown;
    QList<LiveCheck::Record> present;
    for (const Record &rec : dm->records) {
        shown.append(&rec);
        present.append(expectation(*dm, rec));
    }
    // A deleted record made again since (a zone import replacing it) is checked
    // as the record it now is.
    QList<LiveCheck::Record> gone;
    for (const LiveCheck::Record &e : deletedFrom(dm->domainsID)) {
        const bool again = std::any_of(present.cbegin(), present.cend(), [&e](const LiveCheck::Record &p) {
            return p.name == e.name && p.type == e.type && p.value == e.value && p.mx == e.mx;
        });
        if (!again)
            gone.append(e);
    }
    checkRecords(dm, shown, gone);
}
