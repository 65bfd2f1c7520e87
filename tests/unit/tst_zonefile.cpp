// Zone files: writing and reading back the six record types, the records a zone file
// cannot express, and the files that are refused.
#include "ZoneFile.h"
#include "tst_zone_fixture.h"

#include <QTemporaryFile>
#include <QtTest>

// Checks both directions of the zone-file code: ZoneFile::write and txtData turn records into
// text, and ZoneFile::read turns text into entries, skipped records, unsupported types or one
// error for the file. A table test takes its rows from the _data slot of the same name, and the
// columns added there must match the ones it fetches in name and type. Entry lists are compared as
// text through describe, so order counts and a failure shows both lists. Two outcomes are kept
// apart: a record that cannot be taken over is skipped and reading goes on, while a fault in the
// file leaves no entries.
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
    // Lengths are counted in bytes after unescaping, since that is what the limit of 255 for one
    // TXT string applies to; the written form may be longer.
    QList<int> lengths;
    int i = 0;
    while (i < data.size()) {
        if (data[i] != '"') {
            ++i;
            continue;
        }
        int length = 0;
        // i moves through the written text while length counts the bytes it stands for, so an
        // escape moves i several places but adds one to length.
        for (++i; i < data.size() && data[i] != '"'; ++i, ++length) {
            // A backslash with a digit after it starts a three-digit decimal escape, otherwise it
            // covers one character. In "a\255b" i jumps from the backslash to the last 5 and the
            // loop steps on to b, which gives 3. The cast is needed because isdigit is undefined
            // for negative values, and a raw UTF-8 byte can be negative as a char.
            if (data[i] == '\\')
                i += (i + 1 < data.size() && isdigit(static_cast<unsigned char>(data[i + 1]))) ? 3 : 1;
        }
        // Steps over the closing quote; left in place, it would be taken for the opening of
        // another string.
        ++i;
        lengths.append(length);
    }
    return lengths;
}

// The value is filled in last, so that a percent sign in it, as in "c%20=d", cannot be taken for a
// place marker by a later arg(). The brackets make spaces at either end of a value visible in a
// failure message.
QString describe(const QList<ZoneEntry> &entries)
{
    QStringList out;
    for (const ZoneEntry &e : entries)
        out.append(QStringLiteral("%1 %2 %3 %4 [%5]").arg(e.host, e.type).arg(e.ttl).arg(e.mx).arg(e.value));
    return out.join('\n');
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, and calls a _data slot only to
// fill the table of its test.
class ZoneFileTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void longTxtIsSplitOnCharacterBoundaries();
    void otherLinesAndPausedBecomeComments();
    void relativeNamesAndUnsupportedTypes();
    void readsAsBindDoes_data();
    void readsAsBindDoes();
    void badInput_data();
    void badInput();
    void includeNeverReadsTheFile();
};

void ZoneFileTest::roundTrip_data()
{
    QTest::addColumn<QList<ZoneEntry>>("entries");
    // TTL and MX values differ between the rows so that a lost or swapped number shows; the two MX
    // records at one name must both survive, in this order.
    QTest::newRow("six types") << QList<ZoneEntry> {
        entry("@", "A", "203.0.113.10"),
        entry("www", "CNAME", "demo.example.net", 3600),
        entry("@", "AAAA", "2001:db8::10", 120),
        entry("@", "MX", "mx1.example.net", 600, 10),
        entry("@", "MX", "mx2.example.net", 600, 20),
        entry("mail", "NS", "ns1.zonary-dns.net"),
        entry("@", "TXT", "v=spf1 include:_spf.example.net ~all"),
    };
    // Characters with a meaning of their own in a zone file (quote, backslash, semicolon,
    // parentheses, $, @) must come back as plain data. The line break in "ctl" cannot be written
    // as it stands, because the reader refuses a quoted text that runs over a line end.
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
    // The origin is written with its final dot; without it the name would itself count as
    // relative.
    QVERIFY2(text.contains("$ORIGIN example.com.\n"), text.constData());
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY2(read.ok, qPrintable(read.error + "\n" + QString::fromUtf8(text)));
    QCOMPARE(describe(read.entries), describe(entries));
    // An unsupported type does not make read.ok false, so it has to be ruled out separately.
    QVERIFY(read.unsupported.isEmpty());
}

void ZoneFileTest::longTxtIsSplitOnCharacterBoundaries()
{
    // 300 three-byte characters and an ASCII tail: 950 bytes.
    const QString value = QString(300, QChar(0x4e2d)) + QString(50, QLatin1Char('x'));
    const QByteArray data = ZoneFile::txtData(value);
    const QList<int> lengths = quotedLengths(data);
    // 950 bytes at no more than 255 a string need at least four strings, as three hold only 765.
    QVERIFY2(lengths.size() >= 4, data.constData());
    int total = 0;
    for (const int length : lengths) {
        QVERIFY(length > 0 && length <= 255);
        total += length;
    }
    // The strings together must hold every byte of the value: none dropped at a cut, none written
    // twice.
    QCOMPARE(total, value.toUtf8().size());
    // Every string but the last of the Chinese run ends on a whole character.
    QCOMPARE(lengths.first() % 3, 0);

    // Read back, the strings are not joined into a value the service cannot hold.
    const QList<ZoneEntry> one { entry("long", "TXT", value) };
    const ZoneReadResult read
        = ZoneFile::read("example.com", ZoneFile::write("example.com", onDefaultLine(one)));
    QVERIFY2(read.ok, qPrintable(read.error));
    // The record is well formed but made of several strings, so the read succeeds with one skipped
    // record and no entry.
    QVERIFY(read.entries.isEmpty());
    QCOMPARE(read.skipped.size(), 1);
}

void ZoneFileTest::otherLinesAndPausedBecomeComments()
{
    QList<ZoneExportRecord> records = onDefaultLine({ entry("@", "A", "203.0.113.1") });
    records.append(ZoneExportRecord { entry("@", "A", "198.51.100.1"), 1, QStringLiteral("电信"), false });
    records.append(ZoneExportRecord { entry("old", "A", "192.0.2.200"), 0, QStringLiteral("默认"), true });
    // The line name holds a line break. Copied as it is, it would end the comment and leave "evil
    // (2): both ..." as a line of its own for the reader; the expected text has a space in its
    // place.
    records.append(ZoneExportRecord { entry("both", "TXT", "x"), 2, QStringLiteral("联通\nevil"), true });
    const QByteArray text = ZoneFile::write("example.com", records);
    const QString s = QString::fromUtf8(text);
    QVERIFY2(s.contains("\n; line 电信 (1): @\t600\tIN\tA\t198.51.100.1\n"), text.constData());
    QVERIFY2(s.contains("\n; paused: old\t600\tIN\tA\t192.0.2.200\n"), text.constData());
    QVERIFY2(s.contains("\n; paused, line 联通 evil (2): both\t600\tIN\tTXT\t\"x\"\n"), text.constData());
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY2(read.ok, qPrintable(read.error));
    // Only the first record was written live, so the three comments must leave no trace in the
    // entries.
    QCOMPARE(describe(read.entries), describe({ entry("@", "A", "203.0.113.1") }));
}

void ZoneFileTest::relativeNamesAndUnsupportedTypes()
{
    // Names without a final dot are completed with the origin, so "target" becomes
    // target.example.com, and names come out in lower case. The MX record carries its own TTL of
    // 60, while the others take 300 from $TTL. In the last record the semicolon and parenthesis
    // inside the quotes are data, and the quote and parenthesis in the comment open nothing.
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
                        entry("@", "MX", "mail.example.com", 60, 5), entry("mail", "A", "192.0.2.9", 300) }));
    // Types outside the six are listed by host and type and do not fail the read.
    QCOMPARE(read.unsupported, QStringList({ "@ SOA", "_sip._tcp SRV" }));
    // Two strings are not one: the service holds one, so the record is skipped
    // with its line rather than joined.
    QCOMPARE(read.skipped.size(), 2);
    QCOMPARE(read.skipped[0].line, 8);
    QVERIFY2(read.skipped[0].text.startsWith(
                 QStringLiteral("第 8 行：multi.example.com. 的 TXT 记录由 2 段文本组成")),
             qPrintable(read.skipped[0].text));
    QCOMPARE(read.skipped[1].line, 11);
}

void ZoneFileTest::readsAsBindDoes_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("rebase");
    QTest::addColumn<QList<ZoneEntry>>("entries");
    QTest::addColumn<QStringList>("skipped");
    // The UTF-8 byte-order mark. Left in the text, it would become part of the first word, so that
    // neither "@" nor "$ORIGIN" would be recognised.
    const QByteArray bom = "\xef\xbb\xbf";
    QTest::newRow("byte-order mark before a record")
        << "example.com" << QByteArray(bom + "@ 300 IN A 192.0.2.1\nwww 300 IN A 192.0.2.2\n") << false
        << QList<ZoneEntry> { entry("@", "A", "192.0.2.1", 300), entry("www", "A", "192.0.2.2", 300) }
        << QStringList();
    QTest::newRow("byte-order mark before $ORIGIN")
        << "example.com" << QByteArray(bom + "$ORIGIN example.com.\n@ 300 IN A 192.0.2.1\n") << false
        << QList<ZoneEntry> { entry("@", "A", "192.0.2.1", 300) } << QStringList();
    // TTL and class may stand in either order, and units are added up in seconds: 1W is 7 * 86400
    // = 604800 and 2h is 7200. The third record starts with a blank, so it belongs to the owner
    // before it, y.
    QTest::newRow("class before TTL")
        << "example.com"
        << QByteArray("$TTL 60\nx IN 1W A 192.0.2.1\ny 60 IN A 192.0.2.2\n   in 2h A 192.0.2.3\n") << false
        << QList<ZoneEntry> { entry("x", "A", "192.0.2.1", 604800), entry("y", "A", "192.0.2.2", 60),
                              entry("y", "A", "192.0.2.3", 7200) }
        << QStringList();
    // The last SOA number, 3600, stands in for the missing $TTL, so www gets 3600 while t keeps
    // its own 60. The $TTL further down applies from there on: "later" gets 120 and www is not
    // touched.
    QTest::newRow("no $TTL: the SOA minimum")
        << "example.com"
        << QByteArray(
               "@ IN SOA ns1 host ( 1 7200 3600 1209600 3600 )\nwww IN A 192.0.2.1\nt 60 IN A 192.0.2.2\n"
               "$TTL 120\nlater IN A 192.0.2.3\n")
        << false
        << QList<ZoneEntry> { entry("www", "A", "192.0.2.1", 3600), entry("t", "A", "192.0.2.2", 60),
                              entry("later", "A", "192.0.2.3", 120) }
        << QStringList();
    QTest::newRow("no $TTL, no SOA: the service's default")
        << "example.com" << QByteArray("www IN A 192.0.2.1\n") << false
        << QList<ZoneEntry> { entry("www", "A", "192.0.2.1", 600) } << QStringList();
    // Membership is decided on whole labels: notexample.com. ends in the letters of the zone name
    // but lies outside it. The second $ORIGIN moves the relative www to other.com., so the same
    // rule drops it.
    QTest::newRow("names outside the zone are skipped with their lines")
        << "example.com"
        << QByteArray("$TTL 60\n@ IN A 192.0.2.1\nwww.other.com. IN A 192.0.2.2\n. IN A 192.0.2.3\n"
                      "notexample.com. IN A 192.0.2.4\n$ORIGIN other.com.\nwww IN A 192.0.2.5\n")
        << false << QList<ZoneEntry> { entry("@", "A", "192.0.2.1", 60) }
        << QStringList { "第 3 行：www.other.com. 不在区域 example.com. 内，已跳过。",
                         "第 4 行：. 不在区域 example.com. 内，已跳过。",
                         "第 5 行：notexample.com. 不在区域 example.com. 内，已跳过。",
                         "第 7 行：www.other.com. 不在区域 example.com. 内，已跳过。" };
    // Zone, origin, owner and target are all converted before they are compared, so a zone given
    // in Chinese matches its xn-- form. The owner of the MX record is relative, hence one label is
    // left as its host.
    QTest::newRow("internationalised names in their ASCII form")
        << QStringLiteral("中文.cn")
        << QStringLiteral("$TTL 60\n$ORIGIN 中文.cn.\n@ IN A 192.0.2.1\nbücher2 IN CNAME bücher.de.\n"
                          "中文 IN MX 5 MAIL.中文.cn.\n")
               .toUtf8()
        << false
        << QList<ZoneEntry> { entry("@", "A", "192.0.2.1", 60),
                              entry("xn--bcher2-3ya", "CNAME", "xn--bcher-kva.de", 60),
                              entry("xn--fiq228c", "MX", "mail.xn--fiq228c.cn", 60, 5) }
        << QStringList();
    // The bytes ff and fe cannot occur in UTF-8; each is shown as a replacement character in the
    // message. Only this record is lost, and the next one is still read.
    QTest::newRow("bytes that are no UTF-8 name")
        << "example.com" << QByteArray("$TTL 60\n\xff\xfe IN A 192.0.2.1\nok IN A 192.0.2.2\n") << false
        << QList<ZoneEntry> { entry("ok", "A", "192.0.2.2", 60) }
        << QStringList { QString::fromUtf8(
               "第 2 行：\xef\xbf\xbd\xef\xbf\xbd.example.com. 不是有效的国际化域名，已跳过。") };
    // The escape \255 is decimal and stands for the byte ff, so the first two records hold the
    // same kind of invalid byte, once escaped and once raw.
    QTest::newRow("TXT bytes that are no UTF-8 text")
        << "example.com"
        << QByteArray("$TTL 60\nbin IN TXT \"a\\255b\"\nraw IN TXT \"\xff\"\nok IN TXT \"中文\"\n") << false
        << QList<ZoneEntry> { entry("ok", "TXT", "中文", 60) }
        << QStringList {
               "第 2 行：bin.example.com. 的 TXT 记录含有不是 UTF-8 文本的字节，服务无法原样保存，已跳过。",
               "第 3 行：raw.example.com. 的 TXT 记录含有不是 UTF-8 文本的字节，服务无法原样保存，已跳过。"
           };
    // Rebasing moves owners and targets alike from the file's origin to the zone: "@" as a target
    // becomes example.net and the MX target mail.example.net. Names outside the old origin stay as
    // they are, so elsewhere.org is kept as a target and other.org. is skipped as an owner.
    QTest::newRow("a file for another origin, rebased")
        << "example.net"
        << QByteArray("$ORIGIN example.com.\n$TTL 300\n@ IN SOA ns1 host 1 2 3 4 300\nwww IN CNAME @\n"
                      "mail.example.com. IN A 192.0.2.9\n@ IN MX 10 mail\nx IN CNAME elsewhere.org.\n"
                      "other.org. IN A 192.0.2.10\n")
        << true
        << QList<ZoneEntry> { entry("www", "CNAME", "example.net", 300), entry("mail", "A", "192.0.2.9", 300),
                              entry("@", "MX", "mail.example.net", 300, 10),
                              entry("x", "CNAME", "elsewhere.org", 300) }
        << QStringList { "第 8 行：other.org. 不在区域 example.net. 内，已跳过。" };
    // Without rebasing every owner lies outside the zone. That still counts as a successful read,
    // with no entries and the reason among the skipped.
    QTest::newRow("the same file not rebased")
        << "example.net" << QByteArray("$ORIGIN example.com.\n$TTL 300\nwww IN A 192.0.2.1\n") << false
        << QList<ZoneEntry> {}
        << QStringList { "第 3 行：www.example.com. 不在区域 example.net. 内，已跳过。" };
    // The comment alone is longer than MaxBytes, so the record is found only if comments are left
    // out of the count.
    QTest::newRow("comments do not count toward the size limit")
        << "example.com"
        << QByteArray(QByteArray("; ") + QByteArray(ZoneFile::MaxBytes, 'c') + "\n@ 60 IN A 192.0.2.1\n")
        << false << QList<ZoneEntry> { entry("@", "A", "192.0.2.1", 60) } << QStringList();
}

void ZoneFileTest::readsAsBindDoes()
{
    QFETCH(QString, zone);
    QFETCH(QByteArray, text);
    QFETCH(bool, rebase);
    QFETCH(QList<ZoneEntry>, entries);
    QFETCH(QStringList, skipped);
    ZoneReadOptions options;
    options.rebase = rebase;
    // The table checks entries and skipped texts only; the SOA records in some rows land in
    // read.unsupported, which is not compared here.
    const ZoneReadResult read = ZoneFile::read(zone, text, options);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(describe(read.entries), describe(entries));
    QStringList texts;
    for (const ZoneSkipped &k : read.skipped)
        texts.append(k.text);
    QCOMPARE(texts, skipped);
}

void ZoneFileTest::badInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::newRow("include") << QByteArray("@ IN A 192.0.2.1\n$INCLUDE /etc/passwd\n")
                             << "第 2 行：不接受 $INCLUDE" << 2;
    QTest::newRow("include indented, lower case")
        << QByteArray("$TTL 60\n\n   $include other.zone example.com.\n") << "$INCLUDE" << 3;
    // Both size rows go one byte over their limit. The second is made of blanks and must name the
    // 16 MiB limit, which holds for the whole file, not the smaller one for its content.
    QTest::newRow("huge") << QByteArray(ZoneFile::MaxBytes + 1, 'x') << "超过 1024 KiB（注释不计）" << 0;
    QTest::newRow("huge file") << QByteArray(ZoneFile::MaxFileBytes + 1, ' ') << "超过 16 MiB" << 0;
    // The length is given because the data holds zero bytes; without it QByteArray would stop at
    // the first of them and the sample would lose its end.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "不是文本" << 0;
    QTest::newRow("empty") << QByteArray() << "没有记录" << 0;
    QTest::newRow("only comments") << QByteArray("; nothing\n$TTL 60\n") << "没有记录" << 0;
    QTest::newRow("generate") << QByteArray("@ IN A 192.0.2.1\n$GENERATE 1-10 host$ A 10.0.0.$\n")
                              << "第 2 行：不支持 $GENERATE" << 2;
    QTest::newRow("bad address") << QByteArray("$TTL 60\n@ IN A 192.0.2.1\n\nwww IN A 999.1.1.1\n")
                                 << "第 4 行：记录无法解析" << 4;
    QTest::newRow("unknown type") << QByteArray("@ IN A 192.0.2.1\nwww IN BOGUS x\n") << "第 2 行：" << 2;
    QTest::newRow("html") << QByteArray("<html>\n<body>hello</body>\n</html>\n") << "第 1 行：" << 1;
    // A quoted text is closed on the line where it opens; the library would cut it
    // at the line end or read the following lines into it.
    QTest::newRow("quote runs across lines")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT \"hello\nworld\"\nx IN A 192.0.2.2\n") << "第 2 行：引号"
        << 2;
    QTest::newRow("quote runs into a record")
        << QByteArray("$TTL 60\nwww IN TXT \"hello\nx IN A 192.0.2.2\"\ny IN A 192.0.2.3\n")
        << "第 2 行：引号" << 2;
    QTest::newRow("quote never closed, no final line break")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT \"hello") << "第 2 行：引号" << 2;
    QTest::newRow("quote runs across lines inside parentheses")
        << QByteArray("@ IN A 192.0.2.1\nwww IN TXT ( \"hello\n world\" )\n") << "第 2 行：引号" << 2;
    QTest::newRow("escaped quote leaves the text open")
        << QByteArray("www IN TXT \"a \\\" b\nx IN A 192.0.2.2\n") << "第 1 行：引号" << 1;
    // A backslash before the line end does not carry the text over to the next line either.
    QTest::newRow("escaped line break inside quotes")
        << QByteArray("www IN TXT \"a\\\nb\"\n") << "第 1 行：引号" << 1;
    // A record over several lines is reported at its first line.
    QTest::newRow("record over lines, error at its end")
        << QByteArray("@ IN A 192.0.2.1\n\nmx IN MX ( 10\n   mail\n   extra )\nx IN A 192.0.2.2\n")
        << "第 3 行（第 3 至 5 行的记录）：" << 3;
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
        << "第 7 行（第 7 至 9 行的记录）：" << 7;
}

void ZoneFileTest::badInput()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    const ZoneReadResult read = ZoneFile::read("example.com", text);
    QVERIFY(!read.ok);
    // Many rows have a good record before the fault; it must not be handed out, or half a file
    // could be imported.
    QVERIFY(read.entries.isEmpty());
    // Rows give just the part of the message that matters, hence contains and not equality.
    QVERIFY2(read.error.contains(message), qPrintable(read.error));
    QCOMPARE(read.errorLine, line);
}

void ZoneFileTest::includeNeverReadsTheFile()
{
    // The file exists and can be read, so a refusal cannot come from a failed open, and a reader
    // that followed the directive would deliver the "secret" record. close() leaves the file on
    // disk until the object is destroyed at the end of the test.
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

// A QCoreApplication is enough for these tests. The class with Q_OBJECT is declared in a .cpp, so
// its moc file has to be included after it.
QTEST_GUILESS_MAIN(ZoneFileTest)
#include "tst_zonefile.moc"
