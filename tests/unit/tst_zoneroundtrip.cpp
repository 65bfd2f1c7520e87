// The round trip of generated zones (every managed type, internationalised names,
// TXT data that needs quoting and escaping, up to 5,000 records): an export read
// back is the same records, imported into an empty domain it adds exactly them,
// and exporting what was imported writes the same file. Other DNS software loads
// every export: ldns-read-zone the plain one, named-checkzone the one with the SOA
// and the apex name servers.
#include "IdnNames.h"
#include "ZonePreview.h"
#include "tst_zone_fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Zone = QStringLiteral("roundtrip.com");

QString txtValue(QRandomGenerator &random)
{
    static const QString pieces[]
        = { QStringLiteral("v=spf1 ~all"),        QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"),
            QStringLiteral("semi;colon (paren)"), QStringLiteral("中文解析"),   QStringLiteral("$dollar @at"),
            QStringLiteral("  spaced  "),         QStringLiteral("tab\there") };
    QString value;
    const int parts = 1 + random.bounded(6);
    for (int i = 0; i < parts; ++i)
        value += pieces[random.bounded(8)];
    // One string of at most 255 bytes, as the service holds TXT data.
    while (value.toUtf8().size() > 255)
        value.chop(1);
    return value;
}

// A zone of `count` records as the service would hold it, on the default line.
QList<ZoneEntry> generated(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<ZoneEntry> out;
    for (int i = 0; i < count; ++i) {
        const int ttl = 60 + random.bounded(86400);
        // Every fourth name is internationalised, in the ASCII form the service holds.
        const QString plain = QStringLiteral("h%1").arg(i);
        const QString host = i % 4 == 3 ? IdnNames::toAscii(QStringLiteral("bücher-%1").arg(i)) : plain;
        switch (i % 6) {
        case 0:
            out.append(entry(host, "A",
                             QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256),
                             ttl));
            break;
        case 1:
            out.append(entry(i % 12 == 1 ? QStringLiteral("@") : host, "AAAA",
                             QStringLiteral("2001:db8::%1").arg(i + 1, 0, 16), ttl));
            break;
        case 2:
            out.append(entry(host, "CNAME", QStringLiteral("t%1.example.net").arg(i), ttl));
            break;
        case 3:
            out.append(entry(i % 12 == 3 ? QStringLiteral("@") : host, "MX",
                             IdnNames::toAscii(QStringLiteral("邮件%1.example.net").arg(i)), ttl,
                             1 + random.bounded(100)));
            break;
        case 4:
            out.append(
                entry(QStringLiteral("sub%1").arg(i), "NS", QStringLiteral("ns%1.example.net").arg(i), ttl));
            break;
        default:
            out.append(entry(host, "TXT", txtValue(random), ttl));
            break;
        }
    }
    return out;
}

QList<ZoneExportRecord> onDefaultLine(const QList<ZoneEntry> &entries)
{
    QList<ZoneExportRecord> out;
    for (const ZoneEntry &e : entries)
        out.append(ZoneExportRecord { e, 0, QStringLiteral("默认"), false });
    return out;
}

// Runs a DNS tool on a file; the tools come with scripts/bootstrap.
QString runTool(const QString &tool, const QStringList &arguments, bool *ok)
{
    *ok = false;
    const QString program
        = QStandardPaths::findExecutable(tool, { "/usr/bin", "/usr/sbin", "/bin", "/sbin" });
    if (program.isEmpty())
        return tool + QStringLiteral(" is not installed (scripts/bootstrap installs it)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return tool + QStringLiteral(" did not finish");
    *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAll());
}

} // namespace

class ZoneRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void ZoneRoundTripTest::roundTrip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("24 records") << 24 << 1u;
    QTest::newRow("1,200 records") << 1200 << 2u;
    QTest::newRow("5,000 records") << 5000 << 3u;
}

void ZoneRoundTripTest::roundTrip()
{
    QFETCH(int, count);
    QFETCH(quint32, seed);
    const QList<ZoneEntry> zone = generated(count, seed);
    const QByteArray exported = ZoneFile::write(Zone, onDefaultLine(zone));

    const ZoneReadResult read = ZoneFile::read(Zone, exported);
    QVERIFY2(read.ok, qPrintable(read.error));
    QVERIFY(read.skipped.isEmpty());
    QVERIFY(read.unsupported.isEmpty());
    QCOMPARE(read.entries.size(), zone.size());
    for (int i = 0; i < zone.size(); ++i)
        QVERIFY2(read.entries[i] == zone[i],
                 qPrintable(QStringLiteral("record %1: %2 %3 [%4] read as [%5]")
                                .arg(i)
                                .arg(zone[i].host, zone[i].type, zone[i].value, read.entries[i].value)));

    // Into an empty domain: every record is added, nothing else.
    const ZonePreview intoEmpty = computeZonePreview({}, read);
    QCOMPARE(intoEmpty.added.size(), zone.size());
    QVERIFY(intoEmpty.changed.isEmpty() && intoEmpty.onlyOnService.isEmpty());
    // What was added, exported again, is the same file; read against itself, the
    // file has nothing to change.
    QCOMPARE(ZoneFile::write(Zone, onDefaultLine(intoEmpty.added)), exported);
    QList<ZoneServiceRecord> service;
    for (int i = 0; i < intoEmpty.added.size(); ++i)
        service.append(ZoneServiceRecord { i + 1, intoEmpty.added[i], 0, QStringLiteral("默认"), false });
    const ZonePreview again = computeZonePreview(service, read);
    QVERIFY(again.nothingToChange());
    QVERIFY(again.onlyOnService.isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("plain.zone")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write(exported);
    plain.close();
    bool ok = false;
    QString output
        = runTool(QStringLiteral("ldns-read-zone"), { QStringLiteral("-q"), plain.fileName() }, &ok);
    QVERIFY2(ok, qPrintable(output));

    ZoneApex apex;
    apex.nameServers
        = QStringList { QStringLiteral("ns1.zonary-dns.net"), QStringLiteral("ns2.zonary-dns.net") };
    apex.hostmaster = QStringLiteral("hostmaster.") + Zone;
    apex.serial = 2026121700;
    int written = 0;
    QFile full(dir.filePath(QStringLiteral("full.zone")));
    QVERIFY(full.open(QIODevice::WriteOnly));
    full.write(ZoneFile::write(Zone, onDefaultLine(zone), 600, &apex, &written));
    full.close();
    QCOMPARE(written, zone.size() + 3);
    output = runTool(QStringLiteral("ldns-read-zone"), { QStringLiteral("-q"), full.fileName() }, &ok);
    QVERIFY2(ok, qPrintable(output));
    // Integrity checks of names inside the zone only: names outside it would be
    // looked up in the DNS, and a test asks nothing outside this machine.
    output = runTool(QStringLiteral("named-checkzone"),
                     { QStringLiteral("-i"), QStringLiteral("local"), Zone, full.fileName() }, &ok);
    QVERIFY2(ok, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("OK")), qPrintable(output));
}

QTEST_GUILESS_MAIN(ZoneRoundTripTest)
#include "tst_zoneroundtrip.moc"
