// Site message calls: paged loading of the three kinds, notification state,
// the body of news items with its rewriting, and fetchContent.
#include "ApiFixture.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

namespace {

// Both msgID and created are JSON text while state is a number, so a loader has to take each in
// its own form. Title and content carry the id: item 1 is 通知1 with 内容1, which notificationPaging
// compares.
QJsonObject notificationItem(int id, int state)
{
    return QJsonObject { { "msgID", QString::number(id) },
                         { "state", state },
                         { "title", QStringLiteral("通知%1").arg(id) },
                         { "content", QStringLiteral("内容%1").arg(id) },
                         { "created", "1700000000" } };
}

// Answers notification pages: `total` items of the asked state, 10 per page,
// with the given counters (a null counter is left out).
ScriptedServer::Handler notifications(int total, const QJsonValue &pageCount, int firstID = 1)
{
    // The lambda captures total, pageCount and firstID by value, so the handler stays usable after
    // this function has returned. Returning false for other paths leaves those requests unanswered
    // here.
    return [=](const RecordedRequest &request, Reply &reply) {
        if (request.path != "/api/user/message/")
            return false;
        const int page = request.form().value("page").toInt();
        const int state = request.form().value("state").toInt();
        QJsonArray items;
        // Page p covers the indexes from (p - 1) * 10 up to the smaller of total and p * 10. With
        // total 25, page 3 gives 20 to 24, five items; with total 0, page 1 gives an empty array.
        for (int i = (page - 1) * 10; i < qMin(total, page * 10); ++i)
            items.append(notificationItem(firstID + i, state));
        QJsonObject data { { "recordCount", total }, { "data", items } };
        // A default-constructed QJsonValue is null, and then the key is left out altogether
        // instead of being sent as null.
        if (!pageCount.isNull())
            data.insert("pageCount", pageCount);
        reply = Reply::envelope(0, data);
        return true;
    };
}

// The content stays empty on purpose: getDetail checks that it is still empty afterwards, and
// fetchContent needs a message whose body has to be requested.
DMsg newsMessage(int id)
{
    DMsg m;
    m.msgID = id;
    m.type = DMsgNews;
    m.state = DMsgRead;
    return m;
}

} // namespace

// Runs the message calls of the global g_user against scripted replies. Each test first queues
// replies or installs a handler on the shared server, then makes the call, and then compares the
// return value, the message lists and the recorded requests. QtTest calls init before each test
// function and each data row, so replies and requests of one row do not reach the next.
class MessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void notificationPaging_data();
    void notificationPaging();
    void specialNotificationStaysUnread();
    void informUnreadFirst();
    void newsAndAnnouncements_data();
    void newsAndAnnouncements();
    void failureShowsBoxesAndKeepsItems();
    void updateMsg();
    void getDetail_data();
    void getDetail();
    void fetchContent();

private:
    ScriptedServer server;
};

// The tests count list sizes and requests from a fresh start, so the server is reset first and the
// user is then set up against it.
void MessagesTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
}

void MessagesTest::notificationPaging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<QJsonValue>("pageCount");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("requests");
    QTest::newRow("25 over three pages") << 25 << QJsonValue(3) << 25 << 3;
    QTest::newRow("page count as text") << 25 << QJsonValue("3") << 25 << 3;
    // Without a page count the loader stops after the first page, although recordCount says 25: 10
    // items, one request.
    QTest::newRow("no pageCount: one page") << 25 << QJsonValue() << 10 << 1;
    // The page count sets the limit, not recordCount: two pages of 10 give 20 of the 25 items.
    QTest::newRow("page count below the items") << 25 << QJsonValue(2) << 20 << 2;
    // Five pages are promised but the first is empty, so the loader must stop after one request
    // instead of asking for four more empty pages.
    QTest::newRow("empty page ends the loading") << 0 << QJsonValue(5) << 0 << 1;
}

void MessagesTest::notificationPaging()
{
    QFETCH(int, total);
    QFETCH(QJsonValue, pageCount);
    QFETCH(int, result);
    QFETCH(int, requests);
    server.setHandler(notifications(total, pageCount));
    g_user.informList.append(DMsg()); // type 3 keeps what it had

    // No state is passed here; the form check below shows that the default is sent as 0.
    QCOMPARE(g_user.getMsg(DMsgInform), result);
    QCOMPARE(g_user.informList.size(), result + 1);
    const QList<RecordedRequest> sent = server.requests();
    QCOMPARE(sent.size(), requests);
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).path, QByteArray("/api/user/message/"));
        // The whole list of names is compared, so an additional field fails the row just as a lost
        // one does.
        QCOMPARE(sent.at(i).formNames(), (QStringList { "page", "pageSize", "state", "timestamp" }));
        QCOMPARE(sent.at(i).form().value("page"), QString::number(i + 1));
        QCOMPARE(sent.at(i).form().value("pageSize"), QStringLiteral("10"));
        QCOMPARE(sent.at(i).form().value("state"), QStringLiteral("0"));
    }
    // The row with no items leaves only the placeholder in the list, and at(1) would be out of
    // range. In the other rows index 0 is the placeholder and index 1 the first loaded item.
    if (result > 0) {
        const DMsg &first = g_user.informList.at(1);
        QCOMPARE(first.msgID, 1);
        QCOMPARE(first.type, int(DMsgInform));
        QCOMPARE(first.title, QStringLiteral("通知1"));
        QCOMPARE(first.content, QStringLiteral("内容1"));
        QVERIFY(first.url.isEmpty());
        QCOMPARE(first.time.toSecsSinceEpoch(), qint64(1700000000));
    }
}

void MessagesTest::specialNotificationStaysUnread()
{
    // Both items arrive as read, and read ones are asked for. Only the id differs, so the unread
    // state of the first one below can come only from the loader's handling of 90590; 90591 shows
    // that its neighbours keep their state.
    const QJsonArray items { notificationItem(90590, 1), notificationItem(90591, 1) };
    server.enqueue(
        Reply::envelope(0, QJsonObject { { "recordCount", 2 }, { "pageCount", 1 }, { "data", items } }));
    QCOMPARE(g_user.getMsg(DMsgInform, DMsgRead), 2);
    QCOMPARE(g_user.informList.at(0).state, int(DMsgUnread));
    QCOMPARE(g_user.informList.at(1).state, int(DMsgRead));
}

void MessagesTest::informUnreadFirst()
{
    // The state asked for picks the answer: 3 unread items on one page with ids from 1, or 12 read
    // items on two pages with ids from 100. The ids therefore tell which load an item came from.
    server.setHandler([](const RecordedRequest &request, Reply &reply) {
        const bool read = request.form().value("state") == "1";
        return notifications(read ? 12 : 3, QJsonValue(read ? 2 : 1), read ? 100 : 1)(request, reply);
    });
    // Unlike getMsg for this type, getMsg_inform drops what the list held: the size is 15
    // afterwards, not 16.
    g_user.informList.append(DMsg());
    QCOMPARE(g_user.getMsg_inform(), 15);
    QCOMPARE(g_user.informList.size(), 15);
    // Indexes 0 to 2 hold the unread items 1 to 3, and indexes 3 to 14 the read items 100 to 111.
    QCOMPARE(g_user.informList.at(0).msgID, 1);
    QCOMPARE(g_user.informList.at(2).state, int(DMsgUnread));
    QCOMPARE(g_user.informList.at(3).msgID, 100);
    QCOMPARE(g_user.informList.at(14).state, int(DMsgRead));
}

void MessagesTest::newsAndAnnouncements_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("news") << int(DMsgNews);
    QTest::newRow("announcements") << int(DMsgAnnouncement);
}

void MessagesTest::newsAndAnnouncements()
{
    QFETCH(int, type);
    // The first item has its newsID as text and the second as a number, and both must be read. The
    // second also lacks url, publishDate and content. The content of the first must not be taken
    // over, since the body is requested separately.
    const QJsonArray items { QJsonObject { { "newsID", "7" },
                                           { "title", "新闻" },
                                           { "url", "/n/7" },
                                           { "publishDate", 1600000000 },
                                           { "content", "ignored" } },
                             QJsonObject { { "newsID", 8 }, { "title", "第二" } } };
    server.enqueue(
        Reply::envelope(0, QJsonObject { { "recordCount", "2" }, { "pageCount", "1" }, { "data", items } }));
    // A reference to the user's own list, so the checks after the load see the reloaded items.
    QList<DMsg> &list = type == DMsgNews ? g_user.newsList : g_user.announcementList;
    list.append(DMsg()); // reloading replaces the list

    QCOMPARE(g_user.getMsg(DMsgType(type), DMsgRead), 2);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).msgID, 7);
    QCOMPARE(list.at(0).type, type);
    QCOMPARE(list.at(0).state, int(DMsgRead));
    QCOMPARE(list.at(0).title, QStringLiteral("新闻"));
    QCOMPARE(list.at(0).url, QStringLiteral("/n/7"));
    QVERIFY(list.at(0).content.isEmpty());
    QCOMPARE(list.at(0).time.toSecsSinceEpoch(), qint64(1600000000));
    QCOMPARE(list.at(1).msgID, 8);

    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/news/getmsg/"));
    QCOMPARE(request.form().value("type"), QString::number(type));
    QCOMPARE(request.form().value("state"), QStringLiteral("1"));
}

void MessagesTest::failureShowsBoxesAndKeepsItems()
{
    // Page 1 arrives, page 2 is refused: one box with the service's text.
    server.enqueue(Reply::envelope(0,
                                   QJsonObject { { "recordCount", 20 },
                                                 { "pageCount", 2 },
                                                 { "data", QJsonArray { notificationItem(1, 0) } } }));
    // The second queued reply answers the request for page 2, which is made because the first
    // reply gave a pageCount of 2.
    server.enqueue(Reply::envelope(1, QJsonValue(), "非法的API Key"));
    ModalBoxHelper boxes;
    // The answer is arranged before the call because the box opens while getMsg is still running.
    boxes.answerNext(ModalBoxHelper::Ok);
    // The item of page 1 still counts in the result although page 2 failed.
    QCOMPARE(g_user.getMsg(DMsgInform), 1);
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("非法的API Key"));
    QCOMPARE(boxes.count(), 1);

    // A transport failure shows the transport's box and then this one.
    server.enqueue(Reply::text("not json"));
    // Two boxes follow one another within a single call, so two answers are needed.
    boxes.answerNext(ModalBoxHelper::Ok);
    boxes.answerNext(ModalBoxHelper::Ok);
    QCOMPARE(g_user.getMsg(DMsgNews), 0);
    QVERIFY(boxes.wait());
    QVERIFY(boxes.wait());
    // The count goes on from the first part: one box there and two here make 3, and the new ones
    // are at indexes 1 and 2.
    QCOMPARE(boxes.count(), 3);
    QCOMPARE(boxes.seen().at(1).text, QStringLiteral("服务器返回错误,请检查网络. 错误码:L366"));
    QCOMPARE(boxes.seen().at(2).text, QStringLiteral("服务器返回错误,请检查网络. 错误码:L366"));
}

void MessagesTest::updateMsg()
{
    server.enqueue(Reply::envelope(0));
    QVERIFY(g_user.updateMsg(90590, 1));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/setmsgstate/"));
    QCOMPARE(request.form().value("msgID"), QStringLiteral("90590"));
    QCOMPARE(request.form().value("state"), QStringLiteral("1"));
    // A non-zero code in the envelope makes the call return false.
    server.enqueue(Reply::envelope(1021, QJsonValue(), "请输入正确的站内消息状态！"));
    QVERIFY(!g_user.updateMsg(1, 5));
}

void MessagesTest::getDetail_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("body");

    // The source is replaced wherever its text occurs in the body, so the plain words after the
    // image change too.
    QTest::newRow("relative source everywhere")
        << QJsonValue(QJsonObject { { "content", "<p><img alt=\"a\" src=\"up/1.png\"></p>\nsee up/1.png" } })
        << "<p><img alt=\"a\" src=\"http://site.test/up/1.png\"></p>\nsee http://site.test/up/1.png";
    QTest::newRow("absolute source left alone")
        << QJsonValue(QJsonObject { { "content", "<img src=\"https://cdn.test/x.png\">" } })
        << "<img src=\"https://cdn.test/x.png\">";
    // A line break inside the tag must not hide the image, and each image gets the site address by
    // itself.
    QTest::newRow("two images across lines")
        << QJsonValue(QJsonObject { { "content", "<img\nclass=\"c\" src=\"a.png\">\n<img src=\"b.png\">" } })
        << "<img\nclass=\"c\" src=\"http://site.test/a.png\">\n<img src=\"http://site.test/b.png\">";
    // Replacing an empty string throughout the body would insert the address between all
    // characters; the trailing x would show it.
    QTest::newRow("empty source untouched")
        << QJsonValue(QJsonObject { { "content", "<img src=\"\">x" } }) << "<img src=\"\">x";
    // A break tag with attributes is reduced to its bare form, while one without attributes keeps
    // its spelling.
    QTest::newRow("line break with attributes")
        << QJsonValue(QJsonObject { { "content", "a<br class=x />b<br/>c<br  style=\"y\"/>" } })
        << "a<br />b<br/>c<br />";
    QTest::newRow("data not an object") << QJsonValue(QJsonArray { 1 }) << "";
}

void MessagesTest::getDetail()
{
    QFETCH(QJsonValue, data);
    QFETCH(QString, body);
    server.enqueue(Reply::envelope(0, data));
    DMsg m = newsMessage(12);
    QCOMPARE(g_user.getDetail(&m), body);
    // The body is only returned; the message itself is left unchanged, and keeping the text is up
    // to fetchContent.
    QVERIFY(m.content.isEmpty());
    QCOMPARE(server.lastRequest().path, QByteArray("/api/news/detail/"));
    QCOMPARE(server.lastRequest().form().value("newsID"), QStringLiteral("12"));
}

void MessagesTest::fetchContent()
{
    DMsg m = newsMessage(12);
    // A refused request gives an empty text that must not be kept, or the next call would never
    // ask again.
    server.enqueue(Reply::envelope(2005, QJsonValue(), "不存在"));
    QCOMPARE(m.fetchContent(), QString());
    server.enqueue(Reply::envelope(0, QJsonObject { { "content", "正文" } }));
    QCOMPARE(m.fetchContent(), QStringLiteral("正文"));
    QCOMPARE(m.fetchContent(), QStringLiteral("正文"));
    QCOMPARE(server.requestCount(), 2); // fetched again after the failure, then kept

    // This message already has content, so it is returned without a request and the count stays at
    // 2.
    DMsg notice;
    notice.content = "已有";
    QCOMPARE(notice.fetchContent(), QStringLiteral("已有"));
    QCOMPARE(server.requestCount(), 2);
}

// The message boxes need a GUI application object, which the guiless variant of this macro would
// not create.
QTEST_MAIN(MessagesTest)
#include "tst_messages.moc"
