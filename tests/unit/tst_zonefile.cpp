// Zone files: writing and reading back the six record types, the records a zone file
// cannot express, and the files that are refused.
#include "ZoneFile.h"
#include "tst_zone_fixture.h"

#include <QTemporaryFile>
#include <QtTest>

Q_DECLARE_METATYPE(ZoneEntry)
Q_DECLARE_METATYPE(QList<ZoneEntry>)

namespace {

QList<ZoneExportRecord> onDefaultLine(const QList<ZoneEntry> &entries)
{
    QList<ZoneExportRecord> out;
    for (const ZoneEntry &e : entries)
        out.append(ZoneExportRecord { e, 0, QStringLiteral("默认"), false });
    return out;
}

// The byte lengths of the quoted strings of one written TXT data field.
QList<int> quotedLengths(const QByteArray &data)
{
    QList<int> lengths;
    int i = 0;
    while (i < data.size()) {
        if (data[i] != '"') {
            ++i;
            continue;
        }
        int length = 0;
        for (++i; i < data.size() && data[i] != '"'; ++i, ++length) {
            if (data[i] == '\\')
                i += (i + 1 < data.size() && isdigit(static_cast<unsigned char>(data[i + 1]))) ? 3 : 1;
        }
        ++i;
        lengths.append(length);
    }
    return lengths;
}

QString describe(const QList<ZoneEntry> &entries)
{
    QStringList out;
    for (const ZoneEntry &e : entries)
        out.append(QStringLiteral("%1 %2 %3 %4 [%5]").arg(e.host, e.type).arg(e.ttl).arg(e.mx).arg(e.value));
    return out.join('\n');
}

} // namespace

class ZoneFileTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void longTxtIsSplitOnCharacterBoundaries();
    void otherLinesAndPausedBecomeComments();
    void relativeNamesAndUnsupportedTypes();
    void badInput_data();
    void badInput();
    void includeNeverReadsTheFile();
};

void ZoneFileTest::roundTrip_data()
{
    QTest::addColumn<QList<ZoneEntry>>("entries");
    QTest::newRow("six types") << QList<ZoneEntry> {
        entry("@", "A", "203.0.113.10"),
        entry("www", "CNAME", "demo.example.net", 3600),
        entry("@", "AAAA", "2001:db8::10", 120),
        entry("@", "MX", "mx1.example.net", 600, 10),
        entry("@", "MX", "mx2.example.net", 600, 20),
        entry("mail", "NS", "ns1.zonary-dns.net"),
        entry("@", "TXT", "v=spf1 include:_spf.example.net ~all"),
    };
    QTest::newRow("txt values") << QList<ZoneEntry> {
        entry("q", "TXT", "say \"hello\" to \\ everyone"),
        entry("s", "TXT", "  leading and trailing spaces  "),
        entry("sym", "TXT", "a&b+c%20=d;e(f)g$h@i"),
        entry("zh", "TXT", "中文解析记录 测试"),
        entry("ctl", "TXT", QStringLiteral("tab\there\nand a line break")),
    };
    QTest::newRow("deep and wildcard hosts")
        << QList<ZoneEntry> { entry("a.b.c", "A", "192.0.2.1"), entry("*", "A", "192.0.2.2"),
                              entry("*.dev", "CNAME", "x.example.com") };
}

void ZoneFileTest::roundTrip()
{
    QFETCH(QList<ZoneEntry>, entries);
    const QByteArray text = ZoneFile::write("example.com", onDefaultLine(entries));
    QVERIFY2(text.contains("$ORIGIN example.com.\n"), text.constData());
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY2(read.ok, qPrintable(read.error + "\n" + QString::fromUtf8(text)));
    QCOMPARE(describe(read.entries), describe(entries));
    QVERIFY(read.unsupported.isEmpty());
}

void ZoneFileTest::longTxtIsSplitOnCharacterBoundaries()
{
    // 300 three-byte characters and an ASCII tail: 950 bytes.
    const QString value = QString(300, QChar(0x4e2d)) + QString(50, QLatin1Char('x'));
    const QByteArray data = ZoneFile::txtData(value);
    const QList<int> lengths = quotedLengths(data);
    QVERIFY2(lengths.size() >= 4, data.constData());
    int total = 0;
    for (const int length : lengths) {
        QVERIFY(length > 0 && length <= 255);
        total += length;
    }
    QCOMPARE(total, value.toUtf8().size());
    // Every string but the last of the Chinese run ends on a whole character.
    QCOMPARE(lengths.first() % 3, 0);

    const QList<ZoneEntry> one { entry("long", "TXT", value) };
    const ZoneReadResult read
        = ZoneFile::read("example.com", ZoneFile::write("example.com", onDefaultLine(one)));
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(describe(read.entries), describe(one));
}

void ZoneFileTest::otherLinesAndPausedBecomeComments()
{
    QList<ZoneExportRecord> records = onDefaultLine({ entry("@", "A", "203.0.113.1") });
    records.append(ZoneExportRecord { entry("@", "A", "198.51.100.1"), 1, QStringLiteral("电信"), false });
    records.append(ZoneExportRecord { entry("old", "A", "192.0.2.200"), 0, QStringLiteral("默认"), true });
    records.append(ZoneExportRecord { entry("both", "TXT", "x"), 2, QStringLiteral("联通\nevil"), true });
    const QByteArray text = ZoneFile::write("example.com", records);
    const QString s = QString::fromUtf8(text);
    QVERIFY2(s.contains("\n; line 电信 (1): @\t600\tIN\tA\t198.51.100.1\n"), text.constData());
    QVERIFY2(s.contains("\n; paused: old\t600\tIN\tA\t192.0.2.200\n"), text.constData());
    QVERIFY2(s.contains("\n; paused, line 联通 evil (2): both\t600\tIN\tTXT\t\"x\"\n"), text.constData());
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(describe(read.entries), describe({ entry("@", "A", "203.0.113.1") }));
}

void ZoneFileTest::relativeNamesAndUnsupportedTypes()
{
    const QByteArray text = "$ORIGIN Example.COM.\n"
                            "$TTL 300\n"
                            "@ IN SOA ns1 hostmaster 1 7200 3600 1209600 300\n"
                            "WWW IN CNAME target\n"
                            "@ 60 IN MX 5 mail\n"
                            "mail.example.com. IN A 192.0.2.9\n"
                            "_sip._tcp IN SRV 10 5 5060 sip\n"
                            "multi IN TXT ( \"one\"\n"
                            "               \"two\" )\n"
                            "www IN CNAME target ; a duplicate is read once\n"
                            "note IN TXT ( \"x;y\\\"(\" ; a comment with \" and (\n"
                            "              \"z\" )\n";
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(describe(read.entries),
             describe({ entry("www", "CNAME", "target.example.com", 300),
                        entry("@", "MX", "mail.example.com", 60, 5), entry("mail", "A", "192.0.2.9", 300),
                        entry("multi", "TXT", "onetwo", 300), entry("note", "TXT", "x;y\"(z", 300) }));
    QCOMPARE(read.unsupported, QStringList({ "@ SOA", "_sip._tcp SRV" }));
}

void ZoneFileTest::badInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::newRow("include") << QByteArray("@ IN A 192.0.2.1\n$INCLUDE /etc/passwd\n") << "$INCLUDE" << 2;
    QTest::newRow("include indented, lower case")
        << QByteArray("$TTL 60\n\n   $include other.zone example.com.\n") << "$INCLUDE" << 3;
    QTest::newRow("huge") << QByteArray(ZoneFile::MaxBytes + 1, ' ') << "larger than" << 0;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "not text" << 0;
    QTest::newRow("empty") << QByteArray() << "no records" << 0;
    QTest::newRow("only comments") << QByteArray("; nothing\n$TTL 60\n") << "no records" << 0;
    QTest::newRow("outside, absolute")
        << QByteArray("@ IN A 192.0.2.1\nwww.other.com. IN A 192.0.2.2\n") << "outside the zone" << 0;
    QTest::newRow("outside, origin") << QByteArray("$ORIGIN other.com.\nwww IN A 192.0.2.2\n")
                                     << "outside the zone" << 0;
    QTest::newRow("suffix is not a parent")
        << QByteArray("notexample.com. IN A 192.0.2.2\n") << "outside the zone" << 0;
    QTest::newRow("bad address") << QByteArray("$TTL 60\n@ IN A 192.0.2.1\n\nwww IN A 999.1.1.1\n")
                                 << "Line 4" << 4;
    QTest::newRow("unknown type") << QByteArray("@ IN A 192.0.2.1\nwww IN BOGUS x\n") << "Line 2" << 2;
    QTest::newRow("html") << QByteArray("<html>\n<body>hello</body>\n</html>\n") << "Line 1" << 1;
    // A quoted text is closed on the line where it opens; the library would cut it
    // at the line end or read the following lines into it.
    QTest::newRow("quote runs across lines")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT \"hello\nworld\"\nx IN A 192.0.2.2\n")
        << "Line 2: a quoted" << 2;
    QTest::newRow("quote runs into a record")
        << QByteArray("$TTL 60\nwww IN TXT \"hello\nx IN A 192.0.2.2\"\ny IN A 192.0.2.3\n")
        << "Line 2: a quoted" << 2;
    QTest::newRow("quote never closed, no final line break")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT \"hello") << "Line 2: a quoted" << 2;
    QTest::newRow("quote runs across lines inside parentheses")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT ( \"hello\n world\" )\n") << "Line 2: a quoted" << 2;
    QTest::newRow("escaped quote leaves the text open")
        << QByteArray("www IN TXT \"a \\\" b\nx IN A 192.0.2.2\n") << "Line 1: a quoted" << 1;
    QTest::newRow("escaped line break inside quotes")
        << QByteArray("www IN TXT \"a\\\nb\"\n") << "Line 1: a quoted" << 1;
    // A record over several lines is reported at its first line.
    QTest::newRow("record over lines, error at its end")
        << QByteArray("@ IN A 192.0.2.1\n\nmx IN MX ( 10\n   mail\n   extra )\nx IN A 192.0.2.2\n")
        << "Line 3 (the record on lines 3 to 5):" << 3;
    QTest::newRow("record over lines after comments, quotes and parentheses")
        << QByteArray("$TTL 60\n"
                      "@ IN SOA ns1 host (\n"
                      "   1 7200 3600 1209600 300 )\n"
                      "; a comment with \" and ( in it\n"
                      "txt IN TXT ( \"a;b(\" ; note \"\n"
                      "     \"c\" )\n"
                      "w IN A (\n"
                      "\n"
                      "   999.1.1.1 )\n")
        << "Line 7 (the record on lines 7 to 9):" << 7;
}

void ZoneFileTest::badInput()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY(!read.ok);
    QVERIFY(read.entries.isEmpty());
    QVERIFY2(read.error.contains(message), qPrintable(read.error));
    QCOMPARE(read.errorLine, line);
}

void ZoneFileTest::includeNeverReadsTheFile()
{
    QTemporaryFile included;
    QVERIFY(included.open());
    included.write("secret IN A 192.0.2.77\n");
    included.close();
    // Whitespace and case variants around the directive are all refused.
    for (const QByteArray &directive :
         { QByteArray("$INCLUDE"), QByteArray("$Include"), QByteArray("\t$INCLUDE") }) {
        const QByteArray text = "@ IN A 192.0.2.1\n" + directive + ' ' + included.fileName().toUtf8() + '\n';
        const ZoneReadResult read = ZoneFile::read("example.com", text);
        QVERIFY2(!read.ok, text.constData());
        QVERIFY(read.entries.isEmpty());
    }
}

QTEST_GUILESS_MAIN(ZoneFileTest)
#include "tst_zonefile.moc"
