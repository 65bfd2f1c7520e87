// The reader of HTTP responses: every way a body can be delimited, the
// responses it must refuse, and the same result whatever pieces the bytes arrive in.
#include "HttpResponseParser.h"

#include <QtTest>

namespace {

// The test's own view of how a row ends. Incomplete stands for a response whose head is still
// being read, as responses() translates it to State::Head; a row that stops inside a body would
// need another value.
enum class Outcome { Done, Failed, Incomplete };

// `used` adds up what feed() said it consumed, which can be less than what was offered. `state`
// has no default; parse() fills it just before it returns.
struct Parsed
{
    HttpResponseParser::State state;
    QByteArray body;
    qint64 used = 0;
};

// Feeds `bytes` in pieces of `piece` bytes (all at once for 0), then tells the
// parser the connection closed when asked to.
Parsed parse(HttpResponseParser &parser, const QByteArray &bytes, int piece, bool close)
{
    Parsed out;
    // mid() clips the last piece: 12 bytes in pieces of 7 are fed as 7 and 5. Empty input never
    // enters the loop and goes straight to the close.
    const int step = piece > 0 ? piece : qMax(1, bytes.size());
    for (int at = 0; at < bytes.size(); at += step) {
        // The loop goes on feeding after the response is done or refused, so feed() has to cope
        // with calls in those states. takeBody() must hand out new bytes alone, or the joined body
        // would hold some twice.
        out.used += parser.feed(bytes.mid(at, step));
        out.body += parser.takeBody();
    }
    if (close) {
        parser.connectionClosed();
        out.body += parser.takeBody();
    }
    out.state = parser.state();
    return out;
}

// The line is 12 bytes longer than `size`, so with maxHeaderBytes it is over the limit by itself.
QByteArray headerOfSize(int size)
{
    return "X-Filler: " + QByteArray(size, 'a') + "\r\n";
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class HttpResponseParserTest : public QObject
{
    Q_OBJECT

private slots:
    void responses_data();
    void responses();
    void bytesAfterTheResponseAreLeft();
    void headersAsReceived();
};

void HttpResponseParserTest::responses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed"); // the connection ends after the bytes
    QTest::addColumn<Outcome>("outcome");
    // -1 for the refused rows: neither the status code nor the body is then compared.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keeps"); // the connection can carry another request

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << false << Outcome::Done << 200
                            << QByteArray("hello") << true;
    QTest::newRow("length zero") << ok + "Content-Length: 0\r\n\r\n"
                                 << false << Outcome::Done << 200 << QByteArray() << true;
    // Repeated lengths are accepted while they agree, and header names match whatever their case.
    // The row "lengths that disagree" is the counterpart.
    QTest::newRow("lengths that agree") << ok + "Content-Length: 2\r\ncontent-length: 2\r\n\r\nhi" << false
                                        << Outcome::Done << 200 << QByteArray("hi") << true;
    QTest::newRow("bare LF line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nhi") << false
                                       << Outcome::Done << 200 << QByteArray("hi") << true;
    // Done although no length is given and the connection stays open, because a 204 has no body by
    // definition.
    QTest::newRow("no reason phrase")
        << QByteArray("HTTP/1.1 204\r\n\r\n") << false << Outcome::Done << 204 << QByteArray() << true;
    // Sizes are hexadecimal and what follows the semicolon is ignored. The second chunk is 6 bytes
    // because it includes the blank before "world".
    QTest::newRow("chunked") << ok
            + "Transfer-Encoding: chunked\r\n\r\n5;name=v\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"
                             << false << Outcome::Done << 200 << QByteArray("hello world") << true;
    // "A" is ten in hexadecimal. The header line after the zero chunk must be consumed, but it
    // does not become part of the body.
    QTest::newRow("chunked with trailers")
        << ok + "Transfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n"
        << false << Outcome::Done << 200 << QByteArray("0123456789") << true;
    // If the length counted, the parser would still be waiting for 100 bytes.
    QTest::newRow("chunked wins over length")
        << ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"
        << false << Outcome::Done << 200 << QByteArray("hi") << true;
    // With neither a length nor chunks the close is the end of the body, so it means success here,
    // and the connection cannot be used again.
    QTest::newRow("until the connection closes")
        << ok + "\r\nto the end" << true << Outcome::Done << 200 << QByteArray("to the end") << false;
    // The bytes are handed on as they came; the parser does not unpack them.
    QTest::newRow("other transfer coding runs to the end")
        << ok + "Transfer-Encoding: gzip\r\n\r\nzz" << true << Outcome::Done << 200 << QByteArray("zz")
        << false;
    QTest::newRow("interim response skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + ok + "Content-Length: 1\r\n\r\nx" << false
        << Outcome::Done << 200 << QByteArray("x") << true;
    // The announced 9 bytes describe what a 200 would have carried. Waiting for them would hang on
    // an open connection.
    QTest::newRow("no body for 304") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n")
                                     << false << Outcome::Done << 304 << QByteArray() << true;
    QTest::newRow("server closes after") << ok + "Connection: close\r\nContent-Length: 1\r\n\r\nx" << false
                                         << Outcome::Done << 200 << QByteArray("x") << false;
    // Connection is a comma-separated list whose words are compared without regard to case.
    QTest::newRow("close among other tokens")
        << ok + "Connection: Upgrade, Close\r\nContent-Length: 0\r\n\r\n"
        << false << Outcome::Done << 200 << QByteArray() << false;
    // HTTP/1.1 keeps the connection unless told otherwise, HTTP/1.0 the reverse, so the same
    // headers give opposite answers in this row and in "length".
    QTest::newRow("HTTP/1.0 closes by default") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx")
                                                << false << Outcome::Done << 200 << QByteArray("x") << false;
    QTest::newRow("HTTP/1.0 asking to keep")
        << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx") << false
        << Outcome::Done << 200 << QByteArray("x") << true;
    QTest::newRow("error status is still a response")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope") << false << Outcome::Done
        << 404 << QByteArray("nope") << true;

    // Incomplete, then cut off.
    QTest::newRow("head not finished") << ok + "Content-Length: 5\r\n"
                                       << false << Outcome::Incomplete << 200 << QByteArray() << false;
    // The three bytes that came have already been handed out, so a caller must look at the state
    // before it trusts the body.
    QTest::newRow("body shorter than announced, closed")
        << ok + "Content-Length: 5\r\n\r\nhel" << true << Outcome::Failed << 200 << QByteArray("hel")
        << false;
    // The chunk itself is whole. Without the zero chunk the parser cannot know that nothing was to
    // follow, so the close counts as a failure.
    QTest::newRow("last chunk missing, closed")
        << ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n"
        << true << Outcome::Failed << 200 << QByteArray("hi") << false;
    // The status code stays 0 as long as no status line was read.
    QTest::newRow("nothing at all, closed")
        << QByteArray() << true << Outcome::Failed << 0 << QByteArray() << false;

    // Refused outright.
    const auto refused = [](const char *name, const QByteArray &bytes) {
        // `closed` is false in these rows, so the refusal must come from the bytes themselves and
        // not from the end of the connection.
        QTest::newRow(name) << bytes << false << Outcome::Failed << -1 << QByteArray() << false;
    };
    refused("not HTTP", "SSH-2.0-OpenSSH_9.0\r\n\r\n");
    refused("HTTP/2 status line", "HTTP/2 200\r\n\r\n");
    refused("status not three digits", "HTTP/1.1 2000 OK\r\n\r\n");
    refused("status below 100", "HTTP/1.1 099 Odd\r\n\r\n");
    // Unlike 100, this status is not skipped as an interim reply: what follows it would no longer
    // be HTTP/1.1.
    refused("switching protocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n");
    refused("folded header", ok + "X-A: 1\r\n  continued\r\n\r\n");
    refused("blank before the colon", ok + "Content-Length : 1\r\n\r\nx");
    refused("header without a colon", ok + "Garbage\r\n\r\n");
    refused("lengths that disagree", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nxx");
    refused("length not a number", ok + "Content-Length: 1e3\r\n\r\n");
    refused("negative length", ok + "Content-Length: -1\r\n\r\n");
    // The number still fits in a signed 64-bit integer, so it takes a limit of the parser's own to
    // refuse it; a check for overflow would let it pass.
    refused("length beyond any reply", ok + "Content-Length: 1234567890123456789\r\n\r\n");
    refused("chunk size not hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n");
    // Sixteen hexadecimal digits, 2 to the power of 60, which would fit in 64 bits as well.
    refused("chunk size too long", ok + "Transfer-Encoding: chunked\r\n\r\n1000000000000000\r\n");
    // The size says 2, so the line end must follow "hi" directly. Reading past the X would lose
    // track of where chunks begin.
    refused("chunk without its line end", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n0\r\n\r\n");
    refused("head over the limit", ok + headerOfSize(HttpResponseParser::maxHeaderBytes) + "\r\n");
    QByteArray manyHeaders = ok;
    // Runs up to and including maxHeaderCount and so adds one header more than is allowed.
    for (int i = 0; i <= HttpResponseParser::maxHeaderCount; ++i)
        manyHeaders += "X-" + QByteArray::number(i) + ": 1\r\n";
    refused("too many headers", manyHeaders + "\r\n");
    // No line end ever comes. The parser has to give up at the size limit instead of gathering
    // input while it waits for one.
    refused("endless status line",
            QByteArray("HTTP/1.1 200 ") + QByteArray(HttpResponseParser::maxHeaderBytes, 'x'));
    refused("endless chunk-size line", ok + "Transfer-Encoding: chunked\r\n\r\n1;" + QByteArray(8192, 'x'));
}

void HttpResponseParserTest::responses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);
    QFETCH(Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keeps);

    const HttpResponseParser::State expected = outcome == Outcome::Done ? HttpResponseParser::State::Done
        : outcome == Outcome::Failed                                    ? HttpResponseParser::State::Failed
                                                                        : HttpResponseParser::State::Head;
    // Network reads cut a response anywhere: one byte at a time, in odd pieces and
    // all at once must give the same result.
    for (int piece : { 0, 1, 2, 7, 64 }) {
        HttpResponseParser parser;
        const Parsed parsed = parse(parser, bytes, piece, closed);
        const QByteArray where = "pieces of " + QByteArray::number(piece);
        QVERIFY2(parsed.state == expected, where);
        QVERIFY2(parsed.used <= bytes.size(), where);
        if (status >= 0)
            QCOMPARE(parser.statusCode(), status);
        // A refused head leaves no body worth comparing, whereas a response cut off later must
        // still hand out what had arrived.
        if (outcome != Outcome::Failed || status >= 0)
            QCOMPARE(parsed.body, body);
        QCOMPARE(parser.keepsConnection(), keeps);
        // The counter covers bytes already taken out with takeBody(), not just those still held.
        QCOMPARE(parser.bodyBytesSeen(), qint64(parsed.body.size()));
    }
}

void HttpResponseParserTest::bytesAfterTheResponseAreLeft()
{
    // A second response the client never asked for is not read as part of the
    // first, so the caller can tell the connection carries stray bytes.
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
    HttpResponseParser parser;
    const qint64 used = parser.feed(first + "HTTP/1.1 200 OK\r\n\r\n");
    QCOMPARE(used, qint64(first.size()));
    QVERIFY(parser.isDone());
    QCOMPARE(parser.takeBody(), QByteArray("hi"));
    // Once done, the parser takes nothing more; a return of 0 is how the caller learns that the
    // bytes are not part of this response.
    QCOMPARE(parser.feed(QByteArray("more")), qint64(0));
    QVERIFY(parser.isDone());
}

void HttpResponseParserTest::headersAsReceived()
{
    HttpResponseParser parser;
    // Blanks around a value are dropped and the one inside is kept. Looked up by name the first of
    // the two X-One headers wins, while headers() keeps both, each with its own spelling.
    parser.feed(QByteArray("HTTP/1.1 403 Forbidden here\r\nX-One:  a b \r\nx-one: second\r\n"
                           "Content-Length: 0\r\n\r\n"));
    QVERIFY(parser.isDone());
    QCOMPARE(parser.reasonPhrase(), QByteArray("Forbidden here"));
    QCOMPARE(parser.header("X-ONE"), QByteArray("a b"));
    QCOMPARE(parser.headers().size(), 3);
    QCOMPARE(parser.headers().at(1).first, QByteArray("x-one"));
    QCOMPARE(parser.announcedLength(), qint64(0));
    QCOMPARE(parser.header("Missing"), QByteArray());
}

// No application object is created: the parser works on bytes alone and needs no event loop.
QTEST_APPLESS_MAIN(HttpResponseParserTest)
#include "tst_httpresponseparser.moc"
