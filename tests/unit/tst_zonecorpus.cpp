// Zone files in the shapes found in the wild (tests/zones, see its README), each
// read as its .preview file says (the domain, whether names are moved onto it)
// and previewed against an empty domain; the preview must be the one written
// down beside the file.
#include "ZonePreview.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

QString zonesDir()
{
    return QStringLiteral(ZONARY_SOURCE_DIR "/tests/zones");
}

// The preview as text: the file's header lines, then what the import would do.
QString dump(const QString &zone, bool rebase, const ZoneReadResult &read)
{
    QStringList lines { QStringLiteral("zone %1").arg(zone),
                        QStringLiteral("rebase %1").arg(rebase ? "yes" : "no"), QString() };
    if (!read.ok) {
        lines.append(QStringLiteral("error %1").arg(read.error));
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    if (!read.rebasedFrom.isEmpty())
        lines.append(QStringLiteral("rebased from %1").arg(read.rebasedFrom));
    const ZonePreview preview = computeZonePreview({}, read);
    for (const ZoneEntry &e : preview.added)
        lines.append(
            QStringLiteral("add %1 %2 %3 %4 %5").arg(e.host, e.type).arg(e.ttl).arg(e.mx).arg(e.value));
    for (const QString &u : preview.unsupported)
        lines.append(QStringLiteral("unsupported %1").arg(u));
    for (const ZoneSkipped &k : preview.skipped)
        lines.append(QStringLiteral("skipped %1").arg(k.text));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

class ZoneCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void preview_data();
    void preview();
};

void ZoneCorpusTest::preview_data()
{
    QTest::addColumn<QString>("name");
    const QStringList files
        = QDir(zonesDir()).entryList({ QStringLiteral("*.zone") }, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}

void ZoneCorpusTest::preview()
{
    QFETCH(QString, name);
    const QDir dir(zonesDir());
    QFile zoneFile(dir.filePath(name));
    QVERIFY(zoneFile.open(QIODevice::ReadOnly));
    QFile previewFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".preview")));
    QVERIFY2(previewFile.open(QIODevice::ReadOnly), qPrintable(previewFile.fileName()));
    const QString expected = QString::fromUtf8(previewFile.readAll());
    const QStringList header = expected.split(QLatin1Char('\n'));
    QVERIFY(header.size() > 2 && header[0].startsWith(QLatin1String("zone ")));
    const QString zone = header[0].mid(5);
    const bool rebase = header[1] == QLatin1String("rebase yes");
    ZoneReadOptions options;
    options.rebase = rebase;
    const QString actual = dump(zone, rebase, ZoneFile::read(zone, zoneFile.readAll(), options));
    if (qEnvironmentVariableIsSet("ZONARY_WRITE_PREVIEWS")) {
        // For a new file: write down what the reader says, then check it by hand.
        previewFile.close();
        QFile out(previewFile.fileName());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
        return;
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(ZoneCorpusTest)
#include "tst_zonecorpus.moc"
