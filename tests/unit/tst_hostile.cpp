// A service that sends what no service should: each kind of bad reply at each
// step of signing in and loading (sign-in, domain list, lines, groups, records).
// The client must end every step with a clear failure or a bounded result: no
// crash, no endless loading, no memory without bound, no markup rendered.
#include "ApiFixture.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QJsonDocument>
#include <QTextDocument>
#include <QtTest>
#include <zlib.h>

namespace {

enum class Step { SignIn, Domains, Lines, Groups, Records, Messages };

// What the faulty path answers. NotJson, Truncated, DeepJson, HugeBody, HugeAnnounced, GzipBomb
// and Redirect are run at each step, because they spoil the reply whatever it was to carry. The
// others run at one step each, since their reply has the shape of that step's list or message.
enum class Fault {
    NotJson,
    WrongTypes,
    Truncated,
    InvalidUtf8,
    DeepJson,
    HugeBody,
    HugeAnnounced,
    GzipBomb,
    Redirect,
    MarkupMessage,
    Drip,
    SamePageForever,
    EndlessNewPages,
    ShortPages,
    TooManyRecords,
};

// Compared character by character with the text of the box, so a change of the client's wording
// has to be made here too. It is expected for replies that arrive but cannot be read as the
// service's JSON, among them the redirect and the gzip bomb.
const QString unreadable = QStringLiteral("服务器返回错误,请检查网络. 错误码:L366");
// Expected when the client stops because of size: a body over the limit, or a Content-Length that
// already announces one.
const QString tooLarge = QStringLiteral("服务器返回的数据过大,已停止接收.");
// The `refusal` text in faults_data() must stay identical to this one: the row passes when the
// user sees these very characters, tags included.
const QString markup = QStringLiteral("<span style=\"color:red\">账户异常</span><img "
                                      "src=\"http://127.0.0.1:9/pixel.png\"><a href=\"http://x/\">点此</a>");

// Used on both sides of a row: faultyService() spoils this path, and faults() counts the requests
// that reached it. The switch has no default, so a compiler can warn when a new Step is left out.
QByteArray pathOf(Step step)
{
    switch (step) {
    case Step::SignIn:
        return "/api/user/verify/";
    case Step::Domains:
        return "/api/domain/list/";
    case Step::Lines:
        return "/api/service/allviews/";
    case Step::Groups:
        return "/api/domain/getgrouplist/";
    case Step::Records:
        return "/api/record/list/";
    case Step::Messages:
        return "/api/user/message/";
    }
    return QByteArray();
}

// Numbers are sent as strings. The name comes from the ID (7 gives "d7.com"), so different IDs are
// also different domains, on which the counts of loaded domains rest.
QJsonObject domainEntry(int id)
{
    return QJsonObject { { "domainsID", QString::number(id) },
                         { "domains", QStringLiteral("d%1.com").arg(id) },
                         { "record", "1" },
                         { "state", "0" },
                         { "userLock", "0" },
                         { "groupID", "0" },
                         { "nsGroupID", "100" } };
}

// Nothing but the ID differs from one record to the next; in manyRecords() it alone tells 100,000
// records apart.
QJsonObject recordEntry(int id)
{
    return QJsonObject { { "recordID", QString::number(id) },
                         { "record", "www" },
                         { "type", "A" },
                         { "value", "192.0.2.1" },
                         { "TTL", "600" },
                         { "MX", "0" },
                         { "viewID", "0" },
                         { "state", "0" } };
}

// IDs run from `first` to `first + count - 1`: domainsFrom(31, 30) gives 31 to 60.
QJsonArray domainsFrom(int first, int count)
{
    QJsonArray page;
    for (int id = first; id < first + count; ++id)
        page.append(domainEntry(id));
    return page;
}

// `total` is independent of `items`, which lets a reply claim 500 entries while it carries 50.
Reply listReply(const QString &total, const QJsonArray &items)
{
    return Reply::envelope(0, QJsonObject { { "recordCount", total }, { "data", items } });
}

// Compresses zeros in blocks of 1 MiB, so the plain data is never in memory as a whole. `bytes` is
// in effect rounded up to full blocks; 64 MiB takes 64 rounds.
QByteArray gzipOfZeros(int bytes)
{
    z_stream stream {};
    // For zlib, 15 is the largest window and the added 16 asks for a gzip wrapper instead of the
    // zlib one, to match the Content-Encoding header the reply is sent with.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 20, Qt::Uninitialized);
    QByteArray result;
    for (int written = 0; written < bytes; written += zeros.size()) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        // Z_FINISH goes with the last block alone, for 64 MiB the one that starts at 63 MiB. Given
        // earlier it would end the stream too soon; left out, the gzip trailer would be missing.
        const int flush = written + zeros.size() >= bytes ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer can mean that deflate() holds more, so it is called again with an
        // emptied buffer until it leaves room. The input pointer is not set again here, as
        // deflate() moves it itself.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            // The buffer starts uninitialised; just the part that deflate() filled may be copied.
            result.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return result;
}

// 100,000 records for a request of 999. Made once, before the call that reads it:
// building it inside the server's handler would stall the client's wait beyond
// its limits in a slow (sanitizer) build.
const QByteArray &manyRecords()
{
    // A function-local static: the first call pays for building the body, later ones get a
    // reference to the same bytes. The body is kept already serialised, so the handler has nothing
    // left to do but wrap it in a reply.
    static const QByteArray body = [] {
        QJsonArray records;
        for (int id = 1; id <= 100000; ++id)
            records.append(recordEntry(id));
        return QJsonDocument(
                   QJsonObject {
                       { "code", 0 },
                       { "data", QJsonObject { { "recordCount", "100000" }, { "data", records } } } })
            .toJson(QJsonDocument::Compact);
    }();
    return body;
}

// The reply a faulty service gives at `step`; the handler answers the other
// paths as a sound service would.
ScriptedServer::Handler faultyService(Step step, Fault fault, int serverPort)
{
    // Worked out before the lambda and captured by value with the rest, because the handler runs
    // long after this function has returned.
    const QByteArray faultyPath = pathOf(step);
    return [=](const RecordedRequest &request, Reply &reply) {
        // Sound answers on the other paths let the client get as far as the faulty step. For
        // Step::Records, for instance, the domain list has to hold a domain whose records can then
        // be asked for.
        if (request.path != faultyPath) {
            if (request.path == "/api/domain/list/")
                reply = listReply("1", domainsFrom(1, 1));
            else if (request.path == "/api/record/list/")
                reply = listReply("1", QJsonArray { recordEntry(1) });
            else if (request.path == "/api/domain/getgrouplist/")
                reply = Reply::envelope(0, QJsonArray());
            else if (request.path == "/api/service/allviews/")
                reply = Reply::envelope(0, ApiFixture::catalogue());
            else if (request.path == "/api/service/views/")
                reply = Reply::envelope(
                    0, ApiFixture::planLines({ { "默认", 0 }, { "电信", ApiFixture::telecom } }));
            else if (request.path == "/api/user/verify/")
                reply = Reply::envelope(0, QJsonObject { { "apiKey", "k" }, { "apiSecret", "s" } });
            else
                reply = Reply::envelope(0, QJsonObject());
            return true;
        }
        // A request without a page number counts as page 1. EndlessNewPages and ShortPages are the
        // faults that look at it.
        const int page = request.form().value("page", "1").toInt();
        switch (fault) {
        case Fault::NotJson:
            reply = Reply::html("<html><title>Bad gateway</title></html>");
            break;
        case Fault::WrongTypes:
            // Well-formed JSON with code 0, but `data` is an array where a list reply has an
            // object, and the count in it is an array too. The row expects no domains and no box.
            reply = Reply::json(QByteArray(R"({"code":0,"data":[{"recordCount":[1]},"data",7,null]})"));
            break;
        case Fault::Truncated:
            // The text stops inside a key of the first entry although the count promises three.
            reply = Reply::json(
                QByteArray(R"({"code":0,"data":{"recordCount":"3","data":[{"domainsID":"1","dom)"));
            break;
        case Fault::InvalidUtf8:
            // 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte sequence that the
            // closing quote after it does not complete.
            reply = Reply::json(QByteArray(R"({"code":1001,"message":")") + "\xff\xfe\xc3" + R"("})");
            break;
        case Fault::DeepJson:
            // The brackets balance, so this is correct JSON and its depth is the one thing wrong
            // with it. A reader that recurses once per level without a limit would run out of
            // stack.
            reply = Reply::json(R"({"code":0,"data":)" + QByteArray(100000, '[') + QByteArray(100000, ']')
                                + "}");
            break;
        case Fault::HugeBody:
            // 20 MiB, above the 16 MiB that faults() allows for what is kept of a reply.
            reply = Reply::json(
                QByteArray(R"({"code":0,"data":")" + QByteArray(20 * 1024 * 1024, 'x') + R"("})"));
            break;
        case Fault::HugeAnnounced:
            // The body is 10 bytes long while the header announces 10,000,000,000, a number that
            // does not fit in 32 bits either. The refusal has to come from the announcement, as
            // the bytes received stay few.
            reply = Reply::json(QByteArray(R"({"code":0})")).withHeader("Content-Length", "10000000000");
            break;
        case Fault::GzipBomb:
            // Zeros shrink about a thousandfold, so the 64 MiB are well under the size limit on
            // the wire and grow only when unpacked.
            reply = Reply::json(gzipOfZeros(64 * 1024 * 1024)).withHeader("Content-Encoding", "gzip");
            break;
        case Fault::Redirect:
            // Points back at this same server, so that a client which followed it would leave a
            // request for /elsewhere that faults() can find.
            reply = Reply::json(QByteArray(), 302)
                        .withHeader("Location",
                                    QStringLiteral("http://127.0.0.1:%1/elsewhere").arg(serverPort).toUtf8());
            break;
        case Fault::MarkupMessage:
            reply = Reply::envelope(1002, QJsonValue(), markup);
            break;
        case Fault::Drip:
            reply = listReply("1", domainsFrom(1, 1)).withTrickle(64, 1);
            break;
        case Fault::SamePageForever:
            // Page 2 repeats the IDs 1 to 50 of page 1. The client has to notice that nothing new
            // came, since the claimed 500 are never reached: 50 domains kept, two requests at
            // most.
            reply = listReply("500", domainsFrom(1, 50));
            break;
        case Fault::EndlessNewPages:
            // Page 1 holds the IDs 1000 to 1999, page 2 holds 2000 to 2999, so no page repeats
            // another. Loading can end only at the client's own cap: 100 pages of 1000 make the
            // 100,000 of the row.
            reply = listReply("1000000000", domainsFrom(page * 1000, 1000));
            break;
        case Fault::ShortPages:
            // Page 1 holds 1 to 30 and page 4 holds 91 to 120. The client must go by what it
            // received and not by the page size it had in mind, or it would stop early or skip
            // domains.
            reply = listReply("120", domainsFrom((page - 1) * 30 + 1, 30));
            break;
        case Fault::TooManyRecords:
            reply = Reply::json(manyRecords());
            break;
        }
        return true;
    };
}

// What a box's text looks like on the screen.
QString shownText(const ModalBoxHelper::Seen &box)
{
    // The same guess that Qt's labels make for text in automatic format. Markup that the client
    // let through loses its tags here, so "<b>x</b>" becomes "x", while escaped markup comes back
    // as the characters the service sent. That difference is what the markup row tests.
    if (!Qt::mightBeRichText(box.text))
        return box.text;
    QTextDocument document;
    document.setHtml(box.text);
    return document.toPlainText();
}

} // namespace

// QFETCH and addColumn keep their values in QVariant, which needs the enums registered as
// metatypes. The macro specialises a template of Qt and therefore stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Fault)

class HostileServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void faults_data();
    void faults();

private:
    ScriptedServer server;
};

void HostileServiceTest::init()
{
    // Runs before each data row. The request limits in faults() are meant per row, so the server's
    // log and the shared g_user must not carry anything over.
    server.reset();
    ApiFixture::resetUser(server);
}

void HostileServiceTest::faults_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("box"); // the text the user sees; empty: no box
    QTest::addColumn<int>("loaded"); // domains or records kept; -1: not checked
    QTest::addColumn<int>("mostRequests"); // to the faulty path

    const QString refusal
        = QStringLiteral("<span style=\"color:red\">账户异常</span><img "
                         "src=\"http://127.0.0.1:9/pixel.png\"><a href=\"http://x/\">点此</a>");
    // Six steps with seven faults each make 42 rows; the single rows after the loop add the faults
    // that fit one step.
    const QList<QPair<Step, const char *>> steps {
        { Step::SignIn, "sign-in" }, { Step::Domains, "domains" }, { Step::Lines, "lines" },
        { Step::Groups, "groups" },  { Step::Records, "records" }, { Step::Messages, "messages" }
    };
    // The request limit of these rows equals the number of calls the step makes, so a client that
    // silently tried a bad reply again would fail them.
    for (const auto &step : steps) {
        // The notifications load their unread and their read ones.
        const int calls = step.first == Step::Messages ? 2 : 1;
        // Names rows such as "domains: gzip bomb". The return type is spelled out as a reference
        // because the row's data object cannot be copied.
        auto row
            = [&](const char *fault) -> QTestData & { return QTest::addRow("%s: %s", step.second, fault); };
        // Faults of the reply itself, the same at every step.
        row("not JSON") << step.first << Fault::NotJson << unreadable << -1 << calls;
        row("truncated") << step.first << Fault::Truncated << unreadable << -1 << calls;
        row("deep JSON") << step.first << Fault::DeepJson << unreadable << -1 << calls;
        row("body over the limit") << step.first << Fault::HugeBody << tooLarge << -1 << calls;
        row("length over the limit") << step.first << Fault::HugeAnnounced << tooLarge << -1 << calls;
        row("gzip bomb") << step.first << Fault::GzipBomb << unreadable << -1 << calls;
        row("redirect not followed") << step.first << Fault::Redirect << unreadable << -1 << calls;
    }
    // A refusal's text is shown as the characters it is, and fetches nothing.
    QTest::newRow("messages: markup in the refusal")
        << Step::Messages << Fault::MarkupMessage << refusal << -1 << 2;
    QTest::newRow("sign-in: invalid UTF-8") << Step::SignIn << Fault::InvalidUtf8 << QString() << -1 << 1;
    QTest::newRow("domains: wrong types") << Step::Domains << Fault::WrongTypes << QString() << 0 << 1;
    QTest::newRow("domains: drip within the limits") << Step::Domains << Fault::Drip << QString() << 1 << 1;
    // Loading ends although the service never says it is done.
    QTest::newRow("domains: the same page for every page number")
        << Step::Domains << Fault::SamePageForever << QString() << 50 << 2;
    QTest::newRow("domains: pages of 30") << Step::Domains << Fault::ShortPages << QString() << 120 << 4;
    QTest::newRow("domains: endless new pages")
        << Step::Domains << Fault::EndlessNewPages
        << QStringLiteral("域名列表超出客户端上限,只载入了前 100000 个域名.") << 100000 << 100;
    // The list is cut to the 999 that were asked for, whatever count the reply claims or carries.
    QTest::newRow("records: 100,000 for 999 asked")
        << Step::Records << Fault::TooManyRecords << QString() << 999 << 1;
}

void HostileServiceTest::faults()
{
    QFETCH(Step, step);
    QFETCH(Fault, fault);
    QFETCH(QString, box);
    QFETCH(int, loaded);
    QFETCH(int, mostRequests);

    if (fault == Fault::TooManyRecords)
        manyRecords();
    server.setHandler(faultyService(step, fault, server.baseUrl().section(':', -1).toInt()));
    ModalBoxHelper boxes;
    // The answers are queued before the step starts: a modal box holds up the call that opened it
    // until someone presses a button.
    for (int i = 0; i < 4; ++i)
        boxes.answerNext(ModalBoxHelper::Ok);

    int count = 0;
    switch (step) {
    case Step::SignIn:
        g_user.login(QStringLiteral("a@b.test"), QStringLiteral("secret"));
        break;
    case Step::Domains:
    // The lines have no call of their own here. Loading the domains must fetch them too, which the
    // demand for at least one request to their path confirms.
    case Step::Lines:
        g_user.getDomain();
        count = g_user.domainList.size();
        break;
    case Step::Groups:
        g_user.getGroup();
        break;
    case Step::Messages:
        g_user.getMsg_inform();
        break;
    case Step::Records: {
        g_user.getDomain();
        // first() on an empty list is not allowed, so a failed domain list has to end the row
        // here.
        QVERIFY(!g_user.domainList.isEmpty());
        g_user.getRecord(&g_user.domainList.first());
        count = g_user.domainList.first().records.size();
        break;
    }
    }

    // Boxes are modal: every box of the step was answered when it returned.
    if (box.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        // The first box is the one compared. More may follow, as the messages step loads two lists
        // that both fail.
        QVERIFY(boxes.wait());
        QCOMPARE(shownText(boxes.seen().first()), box);
    }
    if (loaded >= 0)
        QCOMPARE(count, loaded);
    const int requests = server.requestsTo(pathOf(step)).size();
    // The lower bound matters as much as the upper one: without a request to the faulty path the
    // row would pass and have tested nothing.
    QVERIFY2(requests >= 1 && requests <= mostRequests, qPrintable(QString::number(requests)));
    // Nothing the service named was fetched: no redirect target, no picture.
    QCOMPARE(server.requestsTo("/elsewhere").size(), 0);
    QCOMPARE(server.requestsTo("/pixel.png").size(), 0);
    // What was kept of the reply stays within the reply limit.
    QVERIFY(g_user.lastReply.size() <= 16 * 1024 * 1024);
}

QTEST_MAIN(HostileServiceTest)
#include "tst_hostile.moc"
