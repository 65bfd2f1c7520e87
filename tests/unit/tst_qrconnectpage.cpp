// Reading the QR-connect page and the status replies: the same captures as the
// shortest-match patterns read with QRegExp, and linear time on hostile pages.
#include "QrConnectPage.h"

#include <QElapsedTimer>
#include <QRegExp>
#include <QtTest>

namespace {
// The reference reading: the patterns with QRegExp's minimal matching.
QStringList minimal(const QString &pattern, const QString &text)
{
    // QRegExp's dot also matches line breaks, so these patterns reach across lines.
    QRegExp expression(pattern, Qt::CaseSensitive);
    // Applies to every quantifier in the pattern, so each one stops at the earliest possible
    // place.
    expression.setMinimal(true);
    if (expression.indexIn(text) < 0)
        return {};
    // Drops the whole match and keeps the captures. An empty list therefore means no match, while
    // a match with an empty value still gives one entry.
    return expression.capturedTexts().mid(1);
}

const QString ImagePattern = QStringLiteral("qrcode\\s+lightBorder.*src.*\"(.*)\"");
// The scheme stands outside the capture, so the comparison below has to put https back in front.
const QString PollPattern = QStringLiteral("\\.ajax\\(.*url:\"https(.*)\"");
const QString StatusPattern = QStringLiteral("window\\.wx_errcode=(.*);window\\.wx_code=\\'(.*)\\'");
} // namespace

// Compares the three readers of QrConnectPage with the reference patterns on small texts, then
// times them on large ones. Each text goes to all three readers, so a row aimed at one also checks
// that the others report no match where there is none.
class QrConnectPageTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAsMinimalMatching_data();
    void sameAsMinimalMatching();
    void hostilePagesInLinearTime_data();
    void hostilePagesInLinearTime();
};

void QrConnectPageTest::sameAsMinimalMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("page") << QStringLiteral(
        "<div><img class=\"qrcode lightBorder\" width=\"250\" src=\"/connect/qrcode/ab12\" alt=\"x\"></div>\n"
        "<script>$.ajax({type:\"GET\",url:\"https://127.0.0.1:8724/l?uuid=ab12\",dataType:\"script\"});</"
        "script>");
    QTest::newRow("line breaks everywhere")
        << QStringLiteral("<img class=\"qrcode\n\t "
                          "lightBorder\"\nsrc\n=\n\"/q.png\"\n>\n$.ajax(\n{\nurl:\"https://h/p?x=1\"\n})");
    // The earliest match wins: /a for the image and https:/1 for the poll address.
    QTest::newRow("first of several") << QStringLiteral(
        "qrcode lightBorder src=\"/a\" src=\"/b\" qrcode lightBorder src=\"/c\" .ajax( url:\"https:/1\" "
        ".ajax( url:\"https:/2\"");
    // Both captures are empty yet matched: the image source is empty but not null, and the poll
    // address is just https.
    QTest::newRow("empty values") << QStringLiteral("qrcode lightBorder src=\"\" .ajax(url:\"https\"");
    QTest::newRow("no whitespace between classes") << QStringLiteral("qrcodelightBorder src=\"/a\"");
    // The only quote after src serves as the opening one, and no closing quote follows, so there
    // is no match.
    QTest::newRow("src without quotes after it") << QStringLiteral("qrcode lightBorder src=/a \".ajax(");
    QTest::newRow("http poll url") << QStringLiteral(".ajax({url:\"http://h/p\"})");
    // U+3000, the ideographic space, counts as whitespace for the pattern and must do so for the
    // reader.
    QTest::newRow("unicode spaces") << QStringLiteral("qrcode\u3000lightBorder src=\"/u\"");
    QTest::newRow("status 404") << QStringLiteral("window.wx_errcode=404;window.wx_code='';");
    QTest::newRow("status 405") << QStringLiteral("window.wx_errcode=405;window.wx_code='0a1b2c';");
    // The first pair is taken: 408 with an empty code, not 405 with x.
    QTest::newRow("status twice") << QStringLiteral(
        "window.wx_errcode=408;window.wx_code='';window.wx_errcode=405;window.wx_code='x';");
    // The pattern accepts any text as the number, so this is a match whose code converts to 0.
    QTest::newRow("status not a number") << QStringLiteral("window.wx_errcode=4o4;window.wx_code='';");
    QTest::newRow("code quote missing") << QStringLiteral("window.wx_errcode=405;window.wx_code='abc");
    QTest::newRow("nothing") << QString();
}

void QrConnectPageTest::sameAsMinimalMatching()
{
    QFETCH(QString, text);

    const QStringList image = minimal(ImagePattern, text);
    // Only null means that no image was found; an empty source is a valid reading.
    QCOMPARE(QrConnectPage::imageSource(text).isNull(), image.isEmpty());
    if (!image.isEmpty())
        QCOMPARE(QrConnectPage::imageSource(text), image.at(0));

    const QStringList poll = minimal(PollPattern, text);
    QCOMPARE(QrConnectPage::pollUrl(text), poll.isEmpty() ? QString() : QStringLiteral("https") + poll.at(0));

    const QStringList status = minimal(StatusPattern, text);
    const QrConnectPage::Status read = QrConnectPage::status(text);
    QCOMPARE(read.matched, !status.isEmpty());
    // Without a match the other two fields are not compared, so nothing is required of them.
    if (!status.isEmpty()) {
        QCOMPARE(read.code, status.at(0).toInt());
        QCOMPARE(read.oneTimeCode, status.at(1));
    }
}

void QrConnectPageTest::hostilePagesInLinearTime_data()
{
    // Pages of 1 MB made of pieces that each start a match that fails late: the
    // kind of page on which a backtracking search takes quadratic time or worse.
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("tail");
    QTest::newRow("many QR images, no src") << QStringLiteral("qrcode lightBorder ") << QString();
    QTest::newRow("many src, one quote at the end") << QStringLiteral("src ") << QStringLiteral("\"");
    // Each url: is followed by the next piece and never by a quoted https address, so every start
    // fails.
    QTest::newRow("many ajax calls, no url") << QStringLiteral(".ajax( url:") << QString();
    // The quote that should open the code is missing each time, so no start can be completed.
    QTest::newRow("many status starts") << QStringLiteral("window.wx_errcode=1;window.wx_code=") << QString();
    QTest::newRow("whitespace runs") << QStringLiteral("qrcode          ") << QString();
}

void QrConnectPageTest::hostilePagesInLinearTime()
{
    QFETCH(QString, piece);
    QFETCH(QString, tail);
    const int size = 1024 * 1024;
    QString page;
    page.reserve(size + tail.size() + 64);
    // A valid start where the pieces begin, so every later step runs over them.
    page += QStringLiteral("qrcode lightBorder .ajax( window.wx_errcode=");
    while (page.size() < size)
        page += piece;
    page += tail;

    // The clock starts after the page is built, so only the three readers are timed.
    QElapsedTimer clock;
    clock.start();
    const QString image = QrConnectPage::imageSource(page);
    const QString poll = QrConnectPage::pollUrl(page);
    const QrConnectPage::Status status = QrConnectPage::status(page);
    const qint64 elapsed = clock.elapsed();
    // A linear scan of 1 MB takes milliseconds; a quadratic one, minutes.
    QVERIFY2(elapsed < 3000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    // None of the pieces completes a pattern, so all three must report no match. This also shows
    // that the readers did not gain time by accepting a partial match.
    QVERIFY(image.isNull());
    QVERIFY(poll.isEmpty());
    QVERIFY(!status.matched);
}

QTEST_GUILESS_MAIN(QrConnectPageTest)
#include "tst_qrconnectpage.moc"
