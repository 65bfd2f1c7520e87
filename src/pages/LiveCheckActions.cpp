/*
 * Turns records into expectations of what DNS should answer and hands them, with the name servers
 * to ask, to a LiveCheckDialog. The expectation overloads bring names to one form, so live and
 * deleted records can be compared field by field. Deletions are remembered per domain in memory,
 * and the page's button joins them to the records still listed. Both ways of checking end in
 * checkExpectations, which opens the dialog and starts it.
 */
#include "LiveCheckActions.h"

#include "Domain.h"
#include "IdnNames.h"
#include "LiveCheckDialog.h"
#include "PageHost.h"
#include "RecordListPage.h"
#include "User.h"

#include <algorithm>

namespace {
// Deleted records remembered per domain for the whole-page check.
constexpr int MaxDeletedPerDomain = 200;
} // namespace

LiveCheck::Record LiveCheckActions::expectation(const Domain &dm, const Record &rec, bool present)
{
    return expectation(dm.domains, rec.record, rec.type, rec.value, rec.MX,
                       present && rec.state == 0 && dm.state == 0);
}

LiveCheck::Record LiveCheckActions::expectation(const QString &zone, const QString &host, const QString &type,
                                                const QString &value, int mx, bool present)
{
    LiveCheck::Record e;
    const QString apex = IdnNames::toAscii(zone.trimmed()).toLower();
    const QString owner = host.trimmed();
    e.name = owner.isEmpty() || owner == QLatin1String("@")
        ? apex
        : IdnNames::toAscii(owner).toLower() + QLatin1Char('.') + apex;
    e.type = type.trimmed().toUpper();
    e.value = value.trimmed();
    e.mx = mx;
    e.present = present;
    e.label = QStringLiteral("%1  %2  %3").arg(IdnNames::toUnicode(e.name), e.type, e.value.left(100));
    if (e.type == QLatin1String("MX"))
        e.label += QStringLiteral("  MX %1").arg(mx);
    return e;
}

QStringList LiveCheckActions::nameServersOf(const QList<int> &nsGroupIDs)
{
    QStringList servers;
    for (const int plan : nsGroupIDs) {
        for (const QString &ns : g_user.planNameServers(plan)) {
            if (!servers.contains(ns))
                servers.append(ns);
        }
    }
    return servers;
}

LiveCheckDialog *LiveCheckActions::dialog() const
{
    return lastDialog.data();
}

// Past the limit the oldest go first: the 201st deletion drops the first one.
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
    auto *dialog = new LiveCheckDialog(title, host->hostWidget());
    // An earlier dialog may stay open, but dialog() then returns only the newest; the QPointer
    // turns null when that one is deleted.
    lastDialog = dialog;
    dialog->show();
    dialog->start(records, nameServers);
}

void LiveCheckActions::on_pushButton_liveCheck_clicked()
{
    const Domain *dm = host->recordListPage()->shownDomain();
    if (!dm)
        return;
    QList<const Record *> shown;
    QList<LiveCheck::Record> present;
    for (const Record &rec : dm->records) {
        // These point into dm->records, so that list must not change until checkRecords has copied
        // them into expectations.
        shown.append(&rec);
        present.append(expectation(*dm, rec));
    }
    // A deleted record made again since (a zone import replacing it) is checked
    // as the record it now is.
    QList<LiveCheck::Record> gone;
    for (const LiveCheck::Record &e : deletedFrom(dm->domainsID)) {
        // The present flag is left out of the comparison, so a record made again but paused also
        // replaces the deleted one. With both kept, an active record would be expected present and
        // absent at once.
        const bool again = std::any_of(present.cbegin(), present.cend(), [&e](const LiveCheck::Record &p) {
            return p.name == e.name && p.type == e.type && p.value == e.value && p.mx == e.mx;
        });
        if (!again)
            gone.append(e);
    }
    checkRecords(dm, shown, gone);
}
