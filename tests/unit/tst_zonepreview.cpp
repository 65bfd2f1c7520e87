// The import preview: which records a zone file adds, changes and leaves, and which
// it cannot speak for.
#include "ZonePreview.h"
#include "tst_zone_fixture.h"

#include <QtTest>

using ServiceList = QList<ZoneServiceRecord>;
using EntryList = QList<ZoneEntry>;
// Checks how computeZonePreview sorts a zone file against the records of the service into added,
// changed, unchanged, only on the service, and not expressible. Each row of the table builds
// service records with svc and file entries with entry, and the helpers flatten the five result
// lists into strings to compare with the row. Order within a list is therefore part of what is
// checked. The last test runs the whole path instead: write a large zone, read it back and preview
// it against the records it came from.
Q_DECLARE_METATYPE(ServiceList)
Q_DECLARE_METATYPE(EntryList)

namespace {

// View 0 is the default line; any other number gets the same other line name, since the rows tell
// lines apart by number.
ZoneServiceRecord svc(int id, const ZoneEntry &e, int viewID = 0, bool paused = false)
{
    return ZoneServiceRecord { id, e, viewID, viewID ? QStringLiteral("电信") : QStringLiteral("默认"),
                               paused };
}

QString text(const ZoneEntry &e)
{
    return QStringLiteral("%1 %2 %3 %4 %5").arg(e.host, e.type, e.value).arg(e.ttl).arg(e.mx);
}

QStringList texts(const QList<ZoneEntry> &entries)
{
    QStringList out;
    for (const ZoneEntry &e : entries)
        out.append(text(e));
    return out;
}

// IDs are enough here: these lists hold service records, which svc numbers uniquely within a row.
QStringList ids(const QList<ZoneServiceRecord> &records)
{
    QStringList out;
    for (const ZoneServiceRecord &r : records)
        out.append(QString::number(r.recordID));
    return out;
}

// Shows which service record is overwritten and the entry it becomes, as in "7 -> t TXT hi 60 0".
QStringList changes(const QList<ZoneChange> &changed)
{
    QStringList out;
    for (const ZoneChange &c : changed)
        out.append(QString::number(c.from.recordID) + " -> " + text(c.to));
    return out;
}

} // namespace

class ZonePreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void preview_data();
    void preview();
    void exportedZoneImportsAsNothingToChange();
};

void ZonePreviewTest::preview_data()
{
    QTest::addColumn<ServiceList>("service");
    QTest::addColumn<EntryList>("file");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("unchanged");
    QTest::addColumn<QStringList>("onlyOnService");
    QTest::addColumn<QStringList>("notExpressible");

    // Records 5 (another line) and 6 (paused) cannot be expressed in a zone file, so their absence
    // from it must not list them as only on the service, as happens to 4.
    const ServiceList mixed {
        svc(1, entry("@", "A", "192.0.2.1")),
        svc(2, entry("www", "CNAME", "a.example.net")),
        svc(3, entry("@", "MX", "mx1.example.net", 600, 10)),
        svc(4, entry("old", "A", "192.0.2.4")),
        svc(5, entry("@", "A", "198.51.100.5"), 1),
        svc(6, entry("p", "A", "192.0.2.6"), 0, true),
        svc(7, entry("t", "TXT", "hi")),
    };
    // Records 3 and 7 keep their value and differ in MX or TTL, while 2 gets a new value. The
    // expected order puts 3 and 7 first although www stands before them in the file: pairs with
    // the same value come ahead of pairs with a new one.
    QTest::newRow("adds, changes and leaves")
        << mixed
        << EntryList { entry("@", "A", "192.0.2.1"), entry("www", "CNAME", "b.example.net"),
                       entry("@", "MX", "mx1.example.net", 600, 20), entry("t", "TXT", "hi", 60),
                       entry("new", "AAAA", "2001:db8::1") }
        << QStringList { "new AAAA 2001:db8::1 600 0" }
        << QStringList { "3 -> @ MX mx1.example.net 600 20", "7 -> t TXT hi 60 0",
                         "2 -> www CNAME b.example.net 600 0" }
        << QStringList { "@ A 192.0.2.1 600 0" } << QStringList { "4" } << QStringList { "5", "6" };
    // Host case, the spelling of an IPv6 address, and the case and final dot of a target make no
    // difference, nor does an MX number on an A record (5 against 0). The unchanged list shows the
    // entries as the file has them.
    QTest::newRow("same data written differently")
        << ServiceList { svc(1, entry("Www", "AAAA", "2001:DB8:0::1")),
                         svc(2, entry("@", "NS", "NS1.Example.NET.")),
                         svc(3, entry("@", "A", "192.0.2.1", 600, 5)) }
        << EntryList { entry("www", "AAAA", "2001:db8::1"), entry("@", "NS", "ns1.example.net"),
                       entry("@", "A", "192.0.2.1") }
        << QStringList {} << QStringList {}
        << QStringList { "www AAAA 2001:db8::1 600 0", "@ NS ns1.example.net 600 0", "@ A 192.0.2.1 600 0" }
        << QStringList {} << QStringList {};
    QTest::newRow("several addresses at one name")
        << ServiceList { svc(1, entry("@", "A", "192.0.2.1")), svc(2, entry("@", "A", "192.0.2.2")) }
        << EntryList { entry("@", "A", "192.0.2.2"), entry("@", "A", "192.0.2.3"),
                       entry("@", "A", "192.0.2.4") }
        << QStringList { "@ A 192.0.2.4 600 0" } << QStringList { "1 -> @ A 192.0.2.3 600 0" }
        << QStringList { "@ A 192.0.2.2 600 0" } << QStringList {} << QStringList {};
    // TXT values are compared exactly, unlike host names, where case is ignored.
    QTest::newRow("txt differs only in case")
        << ServiceList { svc(1, entry("t", "TXT", "Key=ABC")) } << EntryList { entry("t", "TXT", "key=abc") }
        << QStringList {} << QStringList { "1 -> t TXT key=abc 600 0" } << QStringList {} << QStringList {}
        << QStringList {};
    // p is in the file with the same data, so it counts as unchanged. q has another address there:
    // the paused record 8 is left alone and the new address is added beside it.
    QTest::newRow("paused record is matched, never replaced")
        << ServiceList { svc(6, entry("p", "A", "192.0.2.6"), 0, true),
                         svc(8, entry("q", "A", "192.0.2.8"), 0, true) }
        << EntryList { entry("p", "A", "192.0.2.6"), entry("q", "A", "192.0.2.9") }
        << QStringList { "q A 192.0.2.9 600 0" } << QStringList {} << QStringList { "p A 192.0.2.6 600 0" }
        << QStringList {} << QStringList { "8" };
    QTest::newRow("other line never matched")
        << ServiceList { svc(5, entry("@", "A", "192.0.2.5"), 2) }
        << EntryList { entry("@", "A", "192.0.2.5") } << QStringList { "@ A 192.0.2.5 600 0" }
        << QStringList {} << QStringList {} << QStringList {} << QStringList { "5" };
}

void ZonePreviewTest::preview()
{
    QFETCH(ServiceList, service);
    QFETCH(EntryList, file);
    ZoneReadResult read;
    read.ok = true;
    read.entries = file;
    // A fixed unsupported record goes into every row, which shows that it is passed on and does
    // not keep nothingToChange() from being true.
    read.unsupported = QStringList { "_sip._tcp SRV" };
    const ZonePreview p = computeZonePreview(service, read);
    QTEST(texts(p.added), "added");
    QTEST(changes(p.changed), "changed");
    QTEST(texts(p.unchanged), "unchanged");
    QTEST(ids(p.onlyOnService), "onlyOnService");
    QTEST(ids(p.notExpressible), "notExpressible");
    QCOMPARE(p.unsupported, read.unsupported);
    QFETCH(QStringList, added);
    QFETCH(QStringList, changed);
    // Only additions and changes count; the row with the same data written differently has neither
    // and must give true.
    QCOMPARE(p.nothingToChange(), added.isEmpty() && changed.isEmpty());
}

void ZonePreviewTest::exportedZoneImportsAsNothingToChange()
{
    // A zone of 999 records, as many as the record list holds, with every kind of
    // record a zone file can and cannot express.
    ServiceList service;
    QList<ZoneExportRecord> exported;
    for (int i = 0; i < 999; ++i) {
        const QString n = QString::number(i);
        ZoneEntry e;
        // Names or targets carry i, so no two records are equal and each can pair with only one
        // partner.
        switch (i % 6) {
        case 0:
            // Splitting at 250 keeps the last part a valid octet: i = 996 gives 10.0.3.246.
            e = entry("h" + n, "A", QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250));
            break;
        case 1:
            e = entry("h" + n, "AAAA", "2001:db8::" + QString::number(i, 16));
            break;
        case 2:
            e = entry("c" + n, "CNAME", "t" + n + ".example.net", 3600);
            break;
        case 3:
            e = entry("@", "MX", "mx" + n + ".example.net", 600, i % 50 + 1);
            break;
        case 4:
            e = entry("s" + n, "NS", "ns" + n + ".example.net");
            break;
        default:
            // The text stays within one TXT string: at most 22 bytes before the 200 x, 222 in all.
            // Above 255 bytes it would be split on writing and skipped on reading.
            e = entry("t" + n, "TXT", "\"q\" & + % = 中文 " + n + QString(200, 'x'));
            break;
        }
        const int view = i % 10 == 9 ? 1 : 0;
        const bool paused = i % 13 == 12;
        service.append(svc(i + 1, e, view, paused));
        exported.append(ZoneExportRecord { e, view, QStringLiteral("电信"), paused });
    }
    const QByteArray zone = ZoneFile::write("example.com", exported);
    QElapsedTimer timer;
    timer.start();
    const ZoneReadResult read = ZoneFile::read("example.com", zone);
    QVERIFY2(read.ok, qPrintable(read.error));
    const ZonePreview p = computeZonePreview(service, read);
    // The time is only reported, so a slow machine cannot fail the test.
    qInfo("999 records: read and previewed in %lld ms", static_cast<long long>(timer.elapsed()));
    QVERIFY(p.nothingToChange());
    // The records written as comments are missing from the entries read back; they must end up in
    // notExpressible and not here, where they would be offered for deletion.
    QVERIFY(p.onlyOnService.isEmpty());
    QVERIFY(!p.unchanged.isEmpty());
    // Each service record must be in exactly one of the two lists, 831 and 168 of the 999, so none
    // is lost or counted twice.
    QCOMPARE(p.unchanged.size() + p.notExpressible.size(), service.size());
}

QTEST_GUILESS_MAIN(ZonePreviewTest)
#include "tst_zonepreview.moc"
