// News, announcements, notifications and the client version.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

// Checks what the service hands to its client: news and announcements, the body and pictures of a
// news item, a user's notifications, and the client version. The tests share one sandbox process
// and login, and what they change there stays for the tests after them. The order of the slots
// therefore matters: the counts of 5 announcements and 8 unread notifications hold only until
// addedMessagesAppear() adds one of each, and setNotificationState() puts back the state it
// changed. notifications() wraps the list request that three of the tests use, while
// m_sandbox.admin() changes the data from the service's side.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newsPages_data();
    void newsPages();
    void newsDetail();
    void notificationsByState();
    void setNotificationState();
    void addedMessagesAppear();
    void appInfo();

private:
    ApiResult notifications(const QString &state, const QString &page);
    // Declared before m_api, so the client is destroyed first and the process it talks to last.
    SandboxProcess m_sandbox;
    QScopedPointer<SandboxApi> m_api;
};

// Later tests rely on m_api being set and logged in; Qt Test skips them when a check here fails.
void TestMessages::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

// With pages of 10, 14 news items fill one page and leave 4 for the second. The last row asks past
// the end: the list is empty, yet the total and the page count still describe the whole list.
void TestMessages::newsPages_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pages");
    QTest::newRow("news page 1") << "0"
                                 << "1" << 10 << 14 << 2;
    QTest::newRow("news page 2") << "0"
                                 << "2" << 4 << 14 << 2;
    QTest::newRow("announcements") << "1"
                                   << "1" << 5 << 5 << 1;
    QTest::newRow("announcements page 2") << "1"
                                          << "2" << 0 << 5 << 1;
}

void TestMessages::newsPages()
{
    QFETCH(QString, type);
    QFETCH(QString, page);
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(int, pages);
    const ApiResult result = m_api->call(QStringLiteral("/api/news/getmsg/"),
                                         { { QStringLiteral("type"), type },
                                           { QStringLiteral("state"), QStringLiteral("0") },
                                           { QStringLiteral("page"), page },
                                           { QStringLiteral("pageSize"), QStringLiteral("10") } });
    QCOMPARE(result.code, 0);
    const QJsonObject data = result.object();
    // Counts come as strings here, and toString() holds the service to that: a JSON number would
    // become an empty string and then 0, which no row expects. Notifications send the same fields
    // as numbers.
    QCOMPARE(data.value(QStringLiteral("recordCount")).toString().toInt(), total);
    QCOMPARE(data.value(QStringLiteral("pageCount")).toString().toInt(), pages);
    const QJsonArray items = data.value(QStringLiteral("data")).toArray();
    QCOMPARE(items.size(), count);
    // Starting from the largest value lets the first item pass; from then on a date may equal but
    // not exceed the one before, so the order is newest first.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        QVERIFY(item.value(QStringLiteral("newsID")).toString().toInt() > 0);
        QVERIFY(!item.value(QStringLiteral("title")).toString().isEmpty());
        QVERIFY(item.value(QStringLiteral("url")).toString().startsWith(QLatin1String("http")));
        const qint64 published = item.value(QStringLiteral("publishDate")).toString().toLongLong();
        QVERIFY(published > 0 && published <= previous);
        previous = published;
    }
    // The type alone is enough for a valid request, as newsDetail() shows with type 0, so code 3
    // comes from the value 2.
    QCOMPARE(
        m_api->call(QStringLiteral("/api/news/getmsg/"), { { QStringLiteral("type"), QStringLiteral("2") } })
            .code,
        3);
}

// Takes an id from the list and follows it to the detail, the pictures in its body and the site's
// page for it.
void TestMessages::newsDetail()
{
    const QJsonArray news
        = m_api
              ->call(QStringLiteral("/api/news/getmsg/"), { { QStringLiteral("type"), QStringLiteral("0") } })
              .object()
              .value(QStringLiteral("data"))
              .toArray();
    QVERIFY(!news.isEmpty());
    const QString id = news.first().toObject().value(QStringLiteral("newsID")).toString();
    const ApiResult detail
        = m_api->call(QStringLiteral("/api/news/detail/"), { { QStringLiteral("newsID"), id } });
    QCOMPARE(detail.code, 0);
    const QString content = detail.object().value(QStringLiteral("content")).toString();
    // The lookahead sorts pictures by their source: src="img/a.svg" matches this pattern and
    // captures img/a.svg, while a source starting with http is left to the second one.
    const QRegularExpression relative(QStringLiteral("<img[^>]* src=\"(?!http)([^\"]+)\""));
    const QRegularExpression absolute(QStringLiteral("<img[^>]* src=\"(http[^\"]+)\""));
    QVERIFY(content.contains(relative));
    QVERIFY(content.contains(absolute));
    // Both kinds of picture can be fetched from the service.
    const QString absoluteSource = absolute.match(content).captured(1);
    // The source must begin with the sandbox's base URL and a slash, so cutting off the base below
    // leaves a path with its leading slash. The relative source has the slash added instead.
    QVERIFY(absoluteSource.startsWith(m_sandbox.baseUrl() + QLatin1Char('/')));
    for (const QString &path : { QLatin1Char('/') + relative.match(content).captured(1),
                                 absoluteSource.mid(m_sandbox.baseUrl().size()) }) {
        const ApiResult picture = m_api->get(path);
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith("<svg"));
    }
    // At least one self-closed br tag must carry something before its slash; a plain br with just
    // a space there does not match.
    QVERIFY(content.contains(QRegularExpression(QStringLiteral("<br [^>]+/>"))));

    // The news page on the site shows the same body.
    const ApiResult page = m_api->get(QStringLiteral("/news/%1").arg(id));
    QCOMPARE(page.status, 200);
    // This is a plain text search, so the page has to contain the returned HTML unescaped and
    // unaltered.
    QVERIFY(QString::fromUtf8(page.body).contains(content));

    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/news/detail/"),
                        { { QStringLiteral("newsID"), QStringLiteral("999999") } })
                 .code,
             2);
}

// Asks for one page of up to ten notifications; the tests pass state 0 for unread and 1 for read.
ApiResult TestMessages::notifications(const QString &state, const QString &page)
{
    return m_api->call(QStringLiteral("/api/user/message/"),
                       { { QStringLiteral("state"), state },
                         { QStringLiteral("page"), page },
                         { QStringLiteral("pageSize"), QStringLiteral("10") } });
}

void TestMessages::notificationsByState()
{
    const ApiResult unread = notifications(QStringLiteral("0"), QStringLiteral("1"));
    QCOMPARE(unread.code, 0);
    // Comparing with a QJsonValue checks the type as well as the value: the string "8" would not
    // equal the number 8.
    QCOMPARE(unread.object().value(QStringLiteral("recordCount")), QJsonValue(8));
    QCOMPARE(unread.object().value(QStringLiteral("pageCount")), QJsonValue(1));
    // 17 read notifications make two pages of ten, so page 2 holds the remaining 7.
    const ApiResult read = notifications(QStringLiteral("1"), QStringLiteral("2"));
    QCOMPARE(read.object().value(QStringLiteral("recordCount")), QJsonValue(17));
    QCOMPARE(read.object().value(QStringLiteral("pageCount")), QJsonValue(2));
    QCOMPARE(read.object().value(QStringLiteral("data")).toArray().size(), 7);
    for (const QJsonValue &value : unread.object().value(QStringLiteral("data")).toArray()) {
        const QJsonObject item = value.toObject();
        QVERIFY(item.value(QStringLiteral("msgID")).isDouble());
        QVERIFY(item.value(QStringLiteral("created")).isDouble());
        QCOMPARE(item.value(QStringLiteral("state")), QJsonValue(0));
        QVERIFY(!item.value(QStringLiteral("content")).toString().isEmpty());
    }
    QCOMPARE(notifications(QStringLiteral("2"), QStringLiteral("1")).code, 1021);
}

void TestMessages::setNotificationState()
{
    const QJsonArray unread = notifications(QStringLiteral("0"), QStringLiteral("1"))
                                  .object()
                                  .value(QStringLiteral("data"))
                                  .toArray();
    // msgID arrives as a number but goes back as text in the request parameters.
    const QString id = QString::number(unread.first().toObject().value(QStringLiteral("msgID")).toInt());
    auto setState = [this, &id](const QString &state) {
        return m_api
            ->call(QStringLiteral("/api/user/setmsgstate/"),
                   { { QStringLiteral("msgID"), id }, { QStringLiteral("state"), state } })
            .code;
    };
    // Marking one as read drops the unread count from 8 to 7. Marking it unread again tests the
    // other direction and returns the count to 8.
    QCOMPARE(setState(QStringLiteral("1")), 0);
    QCOMPARE(
        notifications(QStringLiteral("0"), QStringLiteral("1")).object().value(QStringLiteral("recordCount")),
        QJsonValue(7));
    QCOMPARE(setState(QStringLiteral("0")), 0);
    QCOMPARE(
        notifications(QStringLiteral("0"), QStringLiteral("1")).object().value(QStringLiteral("recordCount")),
        QJsonValue(8));
    // A state outside the accepted ones gives 1021, the same code as in the list request; an id
    // that does not exist gives 2.
    QCOMPARE(setState(QStringLiteral("5")), 1021);
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/user/setmsgstate/"),
                        { { QStringLiteral("msgID"), QStringLiteral("999999") },
                          { QStringLiteral("state"), QStringLiteral("1") } })
                 .code,
             2);
}

// Without --kind the message becomes a notification for the user named by --email and must come
// first among the unread ones. As an announcement it raises that total from 5 to 6, a count sent
// as text.
void TestMessages::addedMessagesAppear()
{
    QCOMPARE(m_sandbox.admin({ QStringLiteral("add-message"), QStringLiteral("--email"),
                               m_sandbox.demoEmail(), QStringLiteral("--title"), QStringLiteral("新通知"),
                               QStringLiteral("--content"), QStringLiteral("正文") }),
             0);
    const QJsonArray unread = notifications(QStringLiteral("0"), QStringLiteral("1"))
                                  .object()
                                  .value(QStringLiteral("data"))
                                  .toArray();
    QCOMPARE(unread.first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("新通知"));

    QCOMPARE(m_sandbox.admin({ QStringLiteral("add-message"), QStringLiteral("--kind"),
                               QStringLiteral("announcement"), QStringLiteral("--title"),
                               QStringLiteral("新公告") }),
             0);
    const ApiResult announcements = m_api->call(QStringLiteral("/api/news/getmsg/"),
                                                { { QStringLiteral("type"), QStringLiteral("1") } });
    QCOMPARE(announcements.object().value(QStringLiteral("recordCount")).toString(), QStringLiteral("6"));
    // A kind the command does not accept gives 2 instead of 0.
    QCOMPARE(m_sandbox.admin({ QStringLiteral("add-message"), QStringLiteral("--kind"),
                               QStringLiteral("letter"), QStringLiteral("--title"), QStringLiteral("x") }),
             2);
}

// Each accepted change goes in through admin() and is read back with a new request. The first
// checks need the initial version 1.0, so they come before any set-app-version.
void TestMessages::appInfo()
{
    ApiResult result = m_api->call(QStringLiteral("/api/user/appInfo/"),
                                   { { QStringLiteral("type"), QStringLiteral("1") } });
    QCOMPARE(result.code, 0);
    QCOMPARE(result.object().value(QStringLiteral("version_code")).toString(), QStringLiteral("1.0"));
    QVERIFY(result.object().value(QStringLiteral("downurl")).toString().startsWith(m_sandbox.baseUrl()));

    QCOMPARE(m_sandbox.admin({ QStringLiteral("set-app-version"), QStringLiteral("--code"),
                               QStringLiteral("2.1"), QStringLiteral("--name"), QStringLiteral("2.1 正式版"),
                               QStringLiteral("--info"), QStringLiteral("修复若干问题") }),
             0);
    result = m_api->call(QStringLiteral("/api/user/appInfo/"),
                         { { QStringLiteral("type"), QStringLiteral("1") } });
    QCOMPARE(result.object().value(QStringLiteral("version_code")).toString(), QStringLiteral("2.1"));
    QCOMPARE(result.object().value(QStringLiteral("version_name")).toString(), QStringLiteral("2.1 正式版"));
    QCOMPARE(result.object().value(QStringLiteral("version_info")).toString(),
             QStringLiteral("修复若干问题"));
    // The download address as given, also without a scheme or empty; a later
    // version without --url keeps it.
    for (const QString &url : { QStringLiteral("127.0.0.1:9/zonary.deb"), QString() }) {
        // The second pass sends an empty address while a non-empty one is stored, so an empty
        // value has to replace the old one and not be treated as left out.
        QCOMPARE(m_sandbox.admin({ QStringLiteral("set-app-version"), QStringLiteral("--code"),
                                   QStringLiteral("1.1"), QStringLiteral("--url"), url }),
                 0);
        // Going from 1.1 to 0.9 also shows that a lower version is accepted.
        QCOMPARE(m_sandbox.admin(
                     { QStringLiteral("set-app-version"), QStringLiteral("--code"), QStringLiteral("0.9") }),
                 0);
        result = m_api->call(QStringLiteral("/api/user/appInfo/"),
                             { { QStringLiteral("type"), QStringLiteral("1") } });
        QCOMPARE(result.object().value(QStringLiteral("version_code")).toString(), QStringLiteral("0.9"));
        // A missing downurl would also read as an empty string, so the empty pass needs this check
        // to tell the two apart.
        QVERIFY(result.object().contains(QStringLiteral("downurl")));
        QCOMPARE(result.object().value(QStringLiteral("downurl")).toString(), url);
    }
    // The code must look like a version: a word is refused with 2, where 0.9 and 2.1 gave 0.
    QCOMPARE(m_sandbox.admin(
                 { QStringLiteral("set-app-version"), QStringLiteral("--code"), QStringLiteral("new") }),
             2);
    // A type other than the one used above is answered with 3, the code that the news list gives
    // for its type 2.
    QCOMPARE(
        m_api->call(QStringLiteral("/api/user/appInfo/"), { { QStringLiteral("type"), QStringLiteral("2") } })
            .code,
        3);
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
