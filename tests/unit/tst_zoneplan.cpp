// The order an import runs its chosen changes in: per owner name, a record the
// service would refuse beside an old one waits for that one's deletion (and names
// it, to be created again when the new one fails); everything else is added before
// anything is deleted.
#include "ZoneImportPlan.h"
#include "tst_zone_fixture.h"

#include <QtTest>

using ServiceList = QList<ZoneServiceRecord>;
using EntryList = QList<ZoneEntry>;
Q_DECLARE_METATYPE(ServiceList)
Q_DECLARE_METATYPE(EntryList)

namespace {

ZoneServiceRecord svc(int id, const ZoneEntry &e)
{
    return ZoneServiceRecord { id, e, 0, QStringLiteral("默认"), false };
}

QString text(const ZoneEntry &e)
{
    return QStringLiteral("%1 %2 %3").arg(e.host, e.type, e.value);
}

// One line per step: "|" where an owner's steps start (a run stops only there),
// then the call, and for a replacement the record IDs it waits for.
QStringList describe(const ZonePreview &p, const QList<ZonePlanStep> &plan)
{
    QStringList out;
    for (const ZonePlanStep &s : plan) {
        QString line = s.startsOwner ? QStringLiteral("| ") : QString();
        if (s.kind == ZonePlanStep::Delete) {
            line += QStringLiteral("del %1").arg(p.onlyOnService[s.index].recordID);
        } else {
            line += s.kind == ZonePlanStep::Add ? QStringLiteral("add ") + text(p.added[s.index])
                                                : QStringLiteral("change %1 -> %2")
                                                      .arg(p.changed[s.index].from.recordID)
                                                      .arg(text(p.changed[s.index].to));
            QStringList ids;
            for (const int d : s.replaces)
                ids.append(QString::number(p.onlyOnService[d].recordID));
            if (!ids.isEmpty())
                line += QStringLiteral(" <%1>").arg(ids.join(QLatin1Char(',')));
        }
        out.append(line);
    }
    return out;
}

QList<int> all(int n)
{
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out.append(i);
    return out;
}

} // namespace

class ZonePlanTest : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void untickedDeletionIsNeverPlanned();
};

void ZonePlanTest::plan_data()
{
    QTest::addColumn<ServiceList>("service");
    QTest::addColumn<EntryList>("file");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("an address replaced by an alias")
        << ServiceList { svc(1, entry("www", "A", "192.0.2.1")), svc(2, entry("www", "A", "192.0.2.2")) }
        << EntryList { entry("www", "CNAME", "edge.example.net") }
        << QStringList { "| del 1", "del 2", "add www CNAME edge.example.net <1,2>" };
    QTest::newRow("an alias replaced by addresses")
        << ServiceList { svc(7, entry("WWW", "CNAME", "old.example.net")) }
        << EntryList { entry("www", "A", "192.0.2.1"), entry("www", "AAAA", "2001:db8::1") }
        << QStringList { "| del 7", "add www A 192.0.2.1 <7>", "add www AAAA 2001:db8::1 <7>" };
    QTest::newRow("records that can live together: new ones first")
        << ServiceList { svc(1, entry("@", "A", "192.0.2.1")), svc(2, entry("@", "AAAA", "2001:db8::1")),
                         svc(3, entry("@", "TXT", "old")) }
        << EntryList { entry("@", "A", "192.0.2.9"), entry("@", "MX", "mx.example.net", 600, 10),
                       entry("@", "TXT", "old", 60) }
        << QStringList { "| change 3 -> @ TXT old", "change 1 -> @ A 192.0.2.9", "add @ MX mx.example.net",
                         "del 2" };
    QTest::newRow("owners keep their own order and boundaries")
        << ServiceList { svc(1, entry("a", "A", "192.0.2.1")), svc(2, entry("b", "CNAME", "x.example.net")) }
        << EntryList { entry("b", "A", "192.0.2.2"), entry("c", "A", "192.0.2.3") }
        << QStringList { "| del 2", "add b A 192.0.2.2 <2>", "| add c A 192.0.2.3", "| del 1" };
}

void ZonePlanTest::plan()
{
    QFETCH(ServiceList, service);
    QFETCH(EntryList, file);
    QFETCH(QStringList, steps);
    ZoneReadResult read;
    read.ok = true;
    read.entries = file;
    const ZonePreview p = computeZonePreview(service, read);
    const QList<ZonePlanStep> plan
        = planZoneImport(p, all(p.added.size()), all(p.changed.size()), all(p.onlyOnService.size()));
    QCOMPARE(describe(p, plan), steps);
}

void ZonePlanTest::untickedDeletionIsNeverPlanned()
{
    // The old address stays (its deletion is not ticked): the alias goes first and
    // is refused by the service, and nothing was deleted for it.
    ZoneReadResult read;
    read.ok = true;
    read.entries = { entry("www", "CNAME", "edge.example.net") };
    const ZonePreview p = computeZonePreview({ svc(1, entry("www", "A", "192.0.2.1")) }, read);
    QCOMPARE(describe(p, planZoneImport(p, { 0 }, {}, {})),
             QStringList { "| add www CNAME edge.example.net" });
}

QTEST_GUILESS_MAIN(ZonePlanTest)
#include "tst_zoneplan.moc"
