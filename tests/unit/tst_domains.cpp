// Domain and group calls: paged loading, changes, batch deletion and the
// lookups on the loaded lists.
#include "ApiFixture.h"
#include "DomainPageScan.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

namespace {

// Pages in the plain form the service sends, which the client scans to ask for
// the next page early, or with a field in every entry that makes it read each
// page in full first. Both must load the same domains with the same requests.
bool plainPages = true;

// Gives the row name for a form; the same text opens the row names in listReplies_data, so a
// failing row tells which form of page it used.
const char *formName(bool plain)
{
    return plain ? "plain" : "read in full";
}

// A data table of one row per form, in the column "plain".
void addFormRows()
{
    QTest::addColumn<bool>("plain");
    for (const bool plain : { true, false })
        QTest::newRow(formName(plain)) << plain;
}

// `plan` goes in as given, so a test can send it as text ("200") or as a number (300);
// QJsonValue::Undefined leaves the field out altogether. The other values are decimal text, as the
// client expects them. The form is taken from plainPages at the moment of the call, so set the
// flag before building entries, not before sending them.
QJsonObject domainEntry(int id, const QString &name, int groupID = 0, const QJsonValue &plan = QString("200"))
{
    QJsonObject entry { { "domainsID", QString::number(id) },
                        { "domains", name },
                        { "record", "4" },
                        { "state", "1" },
                        { "userLock", "0" },
                        { "groupID", QString::number(groupID) } };
    if (!plan.isUndefined())
        entry.insert("nsGroupID", plan);
    if (!plainPages)
        entry.insert("remark", QStringLiteral("a \"quoted\" note")); // sent with escapes
    return entry;
}

// `recordCount` is passed as text because a count sent as a JSON number reads as 0, which a row of
// listReplies checks by building its page without this helper.
QJsonObject listPage(const QString &recordCount, const QJsonArray &domains)
{
    return QJsonObject { { "recordCount", recordCount }, { "data", domains } };
}

// Answers the domain list like the service: `total` domains, pages of 50.
ScriptedServer::Handler domainListing(int total)
{
    return [total](const RecordedRequest &request, Reply &reply) {
        if (request.path != "/api/domain/list/")
            return false;
        // The first request of a load carries no page field, so a missing one stands for page 1.
        const int page = request.form().value("page", "1").toInt();
        QJsonArray domains;
        // With a total of 120, page 3 starts at 2 * 50 + 1 = 101 and stops at min(120, 150) = 120,
        // giving 20 domains. A page past the end comes back with an empty list and the same
        // recordCount.
        for (int id = (page - 1) * 50 + 1; id <= qMin(total, page * 50); ++id)
            domains.append(domainEntry(id, QStringLiteral("d%1.com").arg(id)));
        reply = Reply::envelope(0, listPage(QString::number(total), domains));
        return true;
    };
}

// Turns each request into "page/pageSize", with "none" where the page field is absent. That keeps
// a first request without the field distinct from one that sends page 1.
QStringList pageFields(const QList<RecordedRequest> &requests)
{
    QStringList pages;
    for (const RecordedRequest &r : requests)
        pages.append(r.form().value("page", "none") + "/" + r.form().value("pageSize"));
    return pages;
}

} // namespace

// The tests drive the global g_user against a scripted server and check both what g_user holds
// afterwards and which requests were sent. Since both outlive a single test, init() has to bring
// them back to a known state; a test that needs lists loaded does so itself.
class DomainsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadsAllPages_data();
    void loadsAllPages();
    void pagesOfBothFormsAreScannedOrNot();
    void listReplies_data();
    void listReplies();
    void readsEntryFields();
    void decimalTextFields_data();
    void decimalTextFields();
    void lineRequestsAreCached();
    void pagesAndLineRequestsKeepTheirOrder_data();
    void pagesAndLineRequestsKeepTheirOrder();
    void addDomainSendsEachName();
    void addDomainDefaultsAndResult();
    void domainActions_data();
    void domainActions();
    void editDMGroup();
    void delDomainS();
    void getGroup();
    void groupChanges();
    void lookups_data();
    void lookups();

private:
    void loadTwoDomains();
    ScriptedServer server;
};

// QtTest runs this before every data row, not just before every test function. The flag has to be
// put back because tests leave it changed: pagesOfBothFormsAreScannedOrNot ends with it false. The
// _data functions run before init(), so replies they build keep the form they were built with.
void DomainsTest::init()
{
    plainPages = true;
    server.reset();
    ApiFixture::resetUser(server);
    ApiFixture::routeLines(server);
}

// Gives domainList known contents, so that a later load can be seen to replace, empty or keep
// them.
void DomainsTest::loadTwoDomains()
{
    server.enqueue(
        "/api/domain/list/",
        Reply::envelope(0, listPage("2", { domainEntry(1, "old.com"), domainEntry(2, "older.com") })));
    QCOMPARE(g_user.getDomain(), 2);
}

void DomainsTest::loadsAllPages_data()
{
    addFormRows();
}

void DomainsTest::loadsAllPages()
{
    QFETCH(bool, plain);
    plainPages = plain;
    server.setHandler(domainListing(120));
    QCOMPARE(g_user.getDomain(), 120);
    QCOMPARE(g_user.domainList.size(), 120);
    QCOMPARE(g_user.domainList.first().domains, QStringLiteral("d1.com"));
    QCOMPARE(g_user.domainList.last().domainsID, 120);
    // The third page brings the list to 120, the announced total, so no fourth request may follow.
    QCOMPARE(pageFields(server.requestsTo("/api/domain/list/")), (QStringList { "none/50", "2/50", "3/50" }));
}

void DomainsTest::pagesOfBothFormsAreScannedOrNot()
{
    // The two forms the tests above use are the two ways of reading a page.
    for (const bool plain : { true, false }) {
        plainPages = plain;
        const QByteArray page
            = Reply::envelope(0, listPage("2", { domainEntry(1, "a.com"), domainEntry(2, "b.com", 0, 300) }))
                  .body;
        QVector<DomainPageScan::Entry> entries;
        // The scan has to accept the plain page and refuse the one whose remark holds escaped
        // quotes. Were it to accept both, the "read in full" rows elsewhere would no longer
        // exercise the other way of reading.
        QCOMPARE(DomainPageScan::scan(page, entries), plain);
        // One plan was sent as the text "200" and the other as the number 300, so this also shows
        // that the scan reads both spellings. After a refusal the entries are not looked at.
        if (plain)
            QCOMPARE(entries, (QVector<DomainPageScan::Entry> { { 1, 200 }, { 2, 300 } }));
    }
}

// Each row gives the replies in the order they are served, then the expected return value, list
// and number of list requests. Several rows hold more replies than should be used: a client that
// went on asking would get another valid page, and the request count would show it.
void DomainsTest::listReplies_data()
{
    QTest::addColumn<QList<Reply>>("pages");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("names"); // domainList afterwards
    QTest::addColumn<int>("requests");
    for (const bool plain : { true, false }) {
        // Must come before the pages are built, because domainEntry reads the flag while it makes
        // each entry.
        plainPages = plain;

        const QJsonArray fifty = [] {
            QJsonArray a;
            for (int i = 1; i <= 50; ++i)
                a.append(domainEntry(i, QStringLiteral("p%1.com").arg(i)));
            return a;
        }();
        const QStringList fiftyNames = [] {
            QStringList n;
            for (int i = 1; i <= 50; ++i)
                n.append(QStringLiteral("p%1.com").arg(i));
            return n;
        }();

        // A successful reply announcing no domains clears the two old ones, unlike the failed
        // reply in the next row, which also returns 0 but leaves them in place.
        QTest::addRow("%s: recordCount 0 empties the list", formName(plain))
            << QList<Reply> { Reply::envelope(0, listPage("0", {})) } << 0 << QStringList() << 1;
        QTest::addRow("%s: failed first page keeps the list", formName(plain))
            << QList<Reply> { Reply::envelope(2, QJsonValue(), "失败") } << 0
            << QStringList { "old.com", "older.com" } << 1;
        // The page does carry fifty domains, yet the count of 1 is a JSON number and reads as 0,
        // so none of them are kept and the old list is emptied too.
        QTest::addRow("%s: recordCount as a number reads 0", formName(plain))
            << QList<Reply> { Reply::envelope(0, QJsonObject { { "recordCount", 1 }, { "data", fifty } }) }
            << 0 << QStringList() << 1;
        // The return value is the announced total, 80, even though only the 50 domains of the
        // first page were loaded. Callers that need the number actually held must use
        // domainList.size().
        QTest::addRow("%s: failed later page keeps what was read", formName(plain))
            << QList<Reply> { Reply::envelope(0, listPage("80", fifty)),
                              Reply::envelope(2, QJsonValue(), "失败") }
            << 80 << fiftyNames << 2;
        QTest::addRow("%s: page without new domains ends the loading", formName(plain))
            << QList<Reply> { Reply::envelope(0, listPage("80", fifty)),
                              Reply::envelope(0, listPage("80", {})), Reply::envelope(0, listPage("80", {})) }
            << 80 << fiftyNames << 2;
        // The second page holds only IDs already loaded, so it adds nothing and the loading stops
        // at 50 of 150. Without that stop, a service repeating one page would keep the client
        // asking.
        QTest::addRow("%s: repeated page ends the loading", formName(plain))
            << QList<Reply> { Reply::envelope(0, listPage("150", fifty)),
                              Reply::envelope(0, listPage("150", fifty)),
                              Reply::envelope(0, listPage("150", fifty)) }
            << 150 << fiftyNames << 2;
        const QJsonArray longerPage = [] {
            QJsonArray a;
            for (int i = 51; i <= 100; ++i)
                a.append(domainEntry(i, QStringLiteral("p%1.com").arg(i)));
            return a;
        }();
        QStringList hundredNames = fiftyNames;
        for (int i = 51; i <= 100; ++i)
            hundredNames.append(QStringLiteral("p%1.com").arg(i));
        // Page 1 brings one domain, page 2 the IDs 1 to 50 and page 3 the IDs 51 to 100. ID 1
        // comes twice but is kept once, so the list grows 1, 50, 100 and reaches the total after
        // three requests. Loading is thus governed by distinct domains held, not by the number of
        // entries received.
        QTest::addRow("%s: a later page that completes the total ends the loading", formName(plain))
            << QList<Reply> { Reply::envelope(0, listPage("100", QJsonArray { fifty.first() })),
                              Reply::envelope(0, listPage("100", fifty)),
                              Reply::envelope(0, listPage("100", longerPage)),
                              Reply::envelope(0, listPage("100", {})) }
            << 100 << hundredNames << 3;
    }
    // The rows keep the pages already built, so restoring the flag here does not alter them.
    plainPages = true;
}

void DomainsTest::listReplies()
{
    QFETCH(QList<Reply>, pages);
    QFETCH(int, result);
    QFETCH(QStringList, names);
    QFETCH(int, requests);

    loadTwoDomains();
    // Drops the request of the preparing load, so that the count at the end covers the load under
    // test only.
    server.clearRequests();
    for (const Reply &page : pages)
        server.enqueue("/api/domain/list/", page);

    QCOMPARE(g_user.getDomain(), result);
    QStringList loaded;
    for (const Domain &d : g_user.domainList)
        loaded.append(d.domains);
    QCOMPARE(loaded, names);
    QCOMPARE(server.requestsTo("/api/domain/list/").size(), requests);
}

void DomainsTest::readsEntryFields()
{
    // The ID is replaced by the JSON number 77. The client takes domainsID only as text, so the
    // entry is still loaded, but with ID 0.
    QJsonObject numericID = domainEntry(0, "numeric.com");
    numericID.insert("domainsID", 77);
    // Fields the client does not read still come along in `json`, of every kind.
    QJsonObject full = domainEntry(5, "a.com", 9, QString("300"));
    full.insert("remark", QStringLiteral("备注 \"quoted\""));
    full.insert("ttl", 600);
    full.insert("ratio", 1.5);
    full.insert("verified", true);
    full.insert("expires", QJsonValue::Null);
    full.insert("tags", QJsonArray { "a", 1, QJsonObject { { "deep", false } } });
    full.insert("owner", QJsonObject { { "id", 3 }, { "name", "x" } });
    server.enqueue(
        "/api/domain/list/",
        Reply::envelope(
            0, listPage("3", { full, domainEntry(6, "noplan.com", 0, QJsonValue::Undefined), numericID })));
    QCOMPARE(g_user.getDomain(), 3);

    const Domain &a = g_user.domainList.at(0);
    QCOMPARE(a.domainsID, 5);
    QCOMPARE(a.record, 4);
    QCOMPARE(a.state, 1);
    QCOMPARE(a.groupID, 9);
    QCOMPARE(a.nsGroupID, 300);
    QCOMPARE(a.taocan.nsGroupID, 300);
    QVERIFY(a.recordsStale);
    // The whole entry has to survive, including nested values, null and escaped quotes, not just
    // the fields copied into members.
    QCOMPARE(a.json, full);
    QCOMPARE(a.taocan.views.size(), 2); // 默认 and 电信 with 北京电信 below it

    const Domain &noPlan = g_user.domainList.at(1);
    // A missing plan falls back to 100, and the lines of plan 100 are then requested as for a plan
    // the service named.
    QCOMPARE(noPlan.nsGroupID, 100);
    QCOMPARE(noPlan.taocan.nsGroupID, 100);
    QCOMPARE(noPlan.taocan.views.size(), 2);
    QCOMPARE(g_user.domainList.at(2).domainsID, 0);

    QStringList plans;
    for (const RecordedRequest &r : server.requestsTo("/api/service/views/"))
        plans.append(r.form().value("nsGroupID"));
    // Plans are requested in the order in which the domains first use them: 300 from the first
    // entry, 100 from the fallback, 200 from the default of domainEntry.
    QCOMPARE(plans, (QStringList { "300", "100", "200" }));
}

void DomainsTest::decimalTextFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // what the field reads as, text or plan

    QTest::newRow("digits") << "42" << 42;
    QTest::newRow("leading zeros") << "0007" << 7;
    QTest::newRow("nine digits") << "123456789" << 123456789;
    QTest::newRow("ten digits") << "1234567890" << 1234567890;
    QTest::newRow("largest int") << "2147483647" << 2147483647;
    // One above the largest int. QString::toInt gives 0 on overflow instead of a clipped or
    // wrapped value, and the fields must do the same.
    QTest::newRow("beyond int") << "2147483648" << 0;
    QTest::newRow("far beyond int") << "99999999999999999999" << 0;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("spaces around") << " 12 " << 12;
    QTest::newRow("trailing letter") << "12a" << 0;
    QTest::newRow("empty") << "" << 0;
    // Characters that Unicode counts as digits but that toInt does not accept, so a reader testing
    // with QChar::isDigit would get these two rows wrong.
    QTest::newRow("other digits") << QString::fromUtf8("\u0663") << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12") << 0;
}

// Fields sent as decimal text read as Qt reads decimal text, whichever way the
// text is spelt: the record count and, sent as text, the plan.
void DomainsTest::decimalTextFields()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // Checks the table itself against Qt first, so a wrong expected value fails here and not as an
    // apparent error of the client.
    QCOMPARE(text.toInt(), value);

    // The same text goes into the plan and the record count, so a single load checks both fields.
    QJsonObject entry = domainEntry(1, "a.com", 0, text);
    entry.insert("record", text);
    server.enqueue("/api/domain/list/", Reply::envelope(0, listPage("1", { entry })));
    QCOMPARE(g_user.getDomain(), 1);
    QCOMPARE(g_user.domainList.first().record, value);
    QCOMPARE(g_user.domainList.first().nsGroupID, value);
}

void DomainsTest::lineRequestsAreCached()
{
    server.enqueue("/api/domain/list/",
                   Reply::envelope(0,
                                   listPage("3",
                                            { domainEntry(1, "a.com", 0, QString("100")),
                                              domainEntry(2, "b.com", 0, QString("200")),
                                              domainEntry(3, "c.com", 0, QString("100")) })));
    QCOMPARE(g_user.getDomain(), 3);
    QCOMPARE(server.requestsTo("/api/service/allviews/").size(), 1);
    QCOMPARE(server.requestsTo("/api/service/allviews/").first().form().value("nsGroupID"),
             QStringLiteral("400"));
    // Three domains share two plans, so two requests are enough; the third domain gets its lines
    // from what was fetched for the first.
    QCOMPARE(server.requestsTo("/api/service/views/").size(), 2);
    QCOMPARE(g_user.domainList.at(2).taocan.views.size(), g_user.domainList.at(0).taocan.views.size());

    server.clearRequests();
    // The second listing uses plan 200 throughout, which the first load already fetched. The only
    // request left is the list page itself, so the cache has to last from one getDomain call to
    // the next.
    server.setHandler(domainListing(3));
    QCOMPARE(g_user.getDomain(), 3);
    QCOMPARE(server.requestCount(), 1);
}

// The next page may be asked for while a page's domains are read, but never
// ahead of the line requests that reading them makes.
void DomainsTest::pagesAndLineRequestsKeepTheirOrder_data()
{
    addFormRows();
}

void DomainsTest::pagesAndLineRequestsKeepTheirOrder()
{
    QFETCH(bool, plain);
    plainPages = plain;
    server.setHandler([](const RecordedRequest &request, Reply &reply) {
        if (request.path != "/api/domain/list/")
            return false;
        const int page = request.form().value("page", "1").toInt();
        QJsonArray domains;
        // There is no upper limit here: a page 4 would hold IDs 151 to 200. The client has to stop
        // by itself at the announced 150.
        for (int id = (page - 1) * 50 + 1; id <= page * 50; ++id) {
            // A plan not seen before appears halfway through the second page.
            const QString plan = id == 75 ? QStringLiteral("300") : QStringLiteral("200");
            domains.append(domainEntry(id, QStringLiteral("d%1.com").arg(id), 0, plan));
        }
        reply = Reply::envelope(0, listPage("150", domains));
        return true;
    });

    QCOMPARE(g_user.getDomain(), 150);
    QCOMPARE(g_user.domainList.size(), 150);
    QStringList sent;
    // Flattens the log to one string per request, with the page number or plan added, so that a
    // single comparison checks order and number together.
    for (const RecordedRequest &r : server.requests()) {
        QString step = QString::fromLatin1(r.path);
        if (r.path == "/api/domain/list/")
            step += r.form().value("page", "1");
        if (r.path == "/api/service/views/")
            step += r.form().value("nsGroupID");
        sent.append(step);
    }
    // Domain 75 is on page 2 (51 to 100), so the request for plan 300 has to come after page 2 and
    // before page 3. The client must therefore look through a whole page for new plans before it
    // asks for the next one early. The order is the same for both forms.
    QCOMPARE(sent,
             (QStringList { "/api/domain/list/1", "/api/service/allviews/", "/api/service/views/200",
                            "/api/domain/list/2", "/api/service/views/300", "/api/domain/list/3" }));
    QCOMPARE(g_user.domainList.at(74).taocan.nsGroupID, 300);
    QVERIFY(!g_user.domainList.at(74).taocan.views.isEmpty());
}

void DomainsTest::addDomainSendsEachName()
{
    server.route("/api/domain/create/", Reply::envelope(0));
    // Names are separated by line breaks; blanks and tabs around a name are cut off and empty
    // lines send nothing, so this text makes two requests.
    QVERIFY(g_user.addDomain("  one.com \n\n\t two.com  \n", 2000, 12));
    const QList<RecordedRequest> sent = server.requestsTo("/api/domain/create/");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).form().value("domain"), QStringLiteral("one.com"));
    QCOMPARE(sent.at(1).form().value("domain"), QStringLiteral("two.com"));
    QCOMPARE(sent.at(1).form().value("serviceID"), QStringLiteral("2000"));
    QCOMPARE(sent.at(1).form().value("months"), QStringLiteral("12"));
}

void DomainsTest::addDomainDefaultsAndResult()
{
    server.enqueue("/api/domain/create/", Reply::envelope(0));
    server.enqueue("/api/domain/create/", Reply::envelope(2001, QJsonValue(), "您已经添加过该域名"));
    // One accepted name is enough for true, even though the second was refused. A caller that
    // wants to report refusals in a mixed batch cannot rely on the return value alone.
    QVERIFY(g_user.addDomain("new.com\nold.com"));
    QCOMPARE(g_user.lastError, QStringLiteral("您已经添加过该域名")); // describes the last name
    const QMap<QString, QString> form = server.requestsTo("/api/domain/create/").first().form();
    QCOMPARE(form.value("serviceID"), QStringLiteral("1000"));
    QCOMPARE(form.value("months"), QStringLiteral("1"));

    server.enqueue("/api/domain/create/", Reply::envelope(2001, QJsonValue(), "您已经添加过该域名"));
    QVERIFY(!g_user.addDomain("old.com", 1000));
    // Text without any name fails without contacting the service, which is why the total below is
    // 3: two names from the first call and one from the second.
    QVERIFY(!g_user.addDomain(" \n "));
    QCOMPARE(server.requestsTo("/api/domain/create/").size(), 3);
}

// The methods are named as text and called through the meta-object system, so one test body serves
// all rows. Renaming a method, or making it no longer invokable, shows up here when the test runs,
// not when it compiles.
void DomainsTest::domainActions_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("lock") << QByteArray("lockDomain") << QByteArray("/api/domain/lock/");
    QTest::newRow("unlock") << QByteArray("unlockDomain") << QByteArray("/api/domain/unlock/");
    QTest::newRow("pause") << QByteArray("pauseDomain") << QByteArray("/api/domain/pause/");
    QTest::newRow("start") << QByteArray("startDomain") << QByteArray("/api/domain/start/");
    QTest::newRow("delete") << QByteArray("delDomain") << QByteArray("/api/domain/remove/");
}

void DomainsTest::domainActions()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    server.enqueue(path, Reply::envelope(0));
    server.enqueue(path, Reply::envelope(2010, QJsonValue(), "该域名处于锁定状态"));

    for (bool expected : { true, false }) {
        // Starts at the opposite of the expected value, so a call that leaves the return value
        // unset fails the comparison.
        bool ok = !expected;
        QVERIFY(QMetaObject::invokeMethod(&g_user, method.constData(), Q_RETURN_ARG(bool, ok),
                                          Q_ARG(QString, QStringLiteral("1234"))));
        QCOMPARE(ok, expected);
    }
    QCOMPARE(g_user.lastError, QStringLiteral("该域名处于锁定状态"));
    const QList<RecordedRequest> sent = server.requestsTo(path);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.first().formNames(), (QStringList { "domain", "timestamp" }));
    QCOMPARE(sent.first().form().value("domain"), QStringLiteral("1234"));
}

void DomainsTest::editDMGroup()
{
    // A Domain that is not in domainList is enough, as the request is built from its domainsID and
    // the group passed in.
    Domain dm;
    dm.domainsID = 42;
    server.enqueue(Reply::envelope(0));
    QVERIFY(g_user.editDMGroup(&dm, 7));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/domain/editdomaingroup/"));
    QCOMPARE(request.form().value("domainID"), QStringLiteral("42"));
    QCOMPARE(request.form().value("groupID"), QStringLiteral("7"));
}

void DomainsTest::delDomainS()
{
    // The cases in turn: success, failure, no code at all, and a failure whose ID is a number. A
    // missing code counts as success, and the numeric 79 is reported as the text "79".
    const QJsonArray items { QJsonObject { { "domainID", "76" }, { "code", 0 } },
                             QJsonObject { { "domainID", "77" }, { "code", 2008 } },
                             QJsonObject { { "domainID", "78" } },
                             QJsonObject { { "domainID", 79 }, { "code", 2005 } } };
    server.enqueue(Reply::envelope(0, items));
    QStringList errors { "earlier" };
    QVERIFY(g_user.delDomainS("76,77,78,79", errors));
    // Failures are appended after what the list already holds, so callers reusing a list must
    // clear it first. The call still returns true, because the result follows the code of the
    // reply as a whole, not those of the items.
    QCOMPARE(errors, (QStringList { "earlier", "77", "79" }));
    QCOMPARE(server.lastRequest().path, QByteArray("/api/domain/batchdelete/"));
    QCOMPARE(server.lastRequest().form().value("domainID"), QStringLiteral("76,77,78,79"));

    // A refusal still reports the listed failures.
    server.enqueue(
        Reply::envelope(2, QJsonArray { QJsonObject { { "domainID", "80" }, { "code", 2008 } } }, "失败"));
    errors.clear();
    QVERIFY(!g_user.delDomainS("80", errors));
    QCOMPARE(errors, QStringList { "80" });

    // The data is a single object here, not an array. It is passed over, so its failure code is
    // not reported.
    server.enqueue(Reply::envelope(0, QJsonObject { { "domainID", "81" }, { "code", 2008 } }));
    errors.clear();
    QVERIFY(g_user.delDomainS("81", errors));
    QVERIFY(errors.isEmpty());
}

void DomainsTest::getGroup()
{
    const QJsonArray groups {
        QJsonObject { { "groupID", "3" }, { "groupName", "工作" }, { "displayOrder", "2" } },
        QJsonObject { { "groupID", "5" }, { "groupName", "私人" }, { "displayOrder", "1" } }
    };
    server.enqueue(Reply::envelope(0, groups));
    QCOMPARE(g_user.getGroup(), 2);
    QCOMPARE(server.lastRequest().path, QByteArray("/api/domain/getgrouplist/"));
    QCOMPARE(server.lastRequest().formNames(), QStringList { "timestamp" });
    // The groups stay in the order received: ID 3 comes first although its displayOrder is 2 and
    // that of ID 5 is 1.
    QCOMPARE(g_user.groupList.at(0).groupID, 3);
    QCOMPARE(g_user.groupList.at(0).groupName, QStringLiteral("工作"));
    QCOMPARE(g_user.groupList.at(0).displayOrder, 2);
    QCOMPARE(g_user.groupList.at(1).groupID, 5);

    // A refused call empties the list even though the reply carries groups. getDomain differs: a
    // failed first page leaves its old list in place.
    server.enqueue(Reply::envelope(2, groups, "失败"));
    QCOMPARE(g_user.getGroup(), 0);
    QVERIFY(g_user.groupList.isEmpty());
}

void DomainsTest::groupChanges()
{
    server.route("/api/domain/editgroup/", Reply::envelope(0));
    server.route("/api/domain/delgroup/", Reply::envelope(0));
    Group g;
    g.groupID = 8;
    g.groupName = "旧";

    QVERIFY(g_user.addGroup("新组", 3));
    QVERIFY(g_user.editGroup(&g, "改名", 4));
    QVERIFY(g_user.delGroup(&g));
    // editGroup sends the new name but leaves the Group it was given unchanged, so a caller that
    // shows the name has to update or reload it.
    QCOMPARE(g.groupName, QStringLiteral("旧"));

    const QList<RecordedRequest> sent = server.requests();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(0).formNames(), (QStringList { "displayOrder", "groupName", "timestamp" }));
    QCOMPARE(sent.at(0).form().value("groupName"), QStringLiteral("新组"));
    QCOMPARE(sent.at(1).formNames(), (QStringList { "displayOrder", "groupID", "groupName", "timestamp" }));
    QCOMPARE(sent.at(1).form().value("groupID"), QStringLiteral("8"));
    QCOMPARE(sent.at(1).form().value("displayOrder"), QStringLiteral("4"));
    QCOMPARE(sent.at(2).path, QByteArray("/api/domain/delgroup/"));
    QCOMPARE(sent.at(2).form().value("groupID"), QStringLiteral("8"));
}

void DomainsTest::lookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("exact") << "b.com" << 2;
    QTest::newRow("blanks around") << "  b.com\t" << 2;
    QTest::newRow("stored name with blanks") << "c.com" << 3;
    QTest::newRow("other letter case") << "B.COM" << -1;
    QTest::newRow("missing") << "z.com" << -1;
}

void DomainsTest::lookups()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    // The IDs run from 1 in list order, so the expected ID also gives the position, id - 1. The
    // third name is stored with blanks around it to show that they do not matter on that side
    // either.
    server.enqueue("/api/domain/list/",
                   Reply::envelope(0,
                                   listPage("3",
                                            { domainEntry(1, "a.com", 5), domainEntry(2, "b.com", 6),
                                              domainEntry(3, " c.com ", 5) })));
    QCOMPARE(g_user.getDomain(), 3);
    g_user.groupList = { Group { 5, 1, "五" }, Group { 6, 2, "六" }, Group { 5, 3, "duplicate" } };

    QCOMPARE(g_user.domain2dmid(name), id);
    Domain *dm = g_user.domain2ptr(name);
    if (id < 0) {
        QVERIFY(!dm);
    } else {
        QVERIFY(dm);
        // The pointer refers to the element inside domainList, not to a copy, so it must not be
        // kept across a reload of the list.
        QCOMPARE(dm, &g_user.domainList[id - 1]);
    }

    // Group ID 5 occurs twice in the list and the first entry decides the name. An unknown ID
    // gives an empty name.
    QCOMPARE(g_user.groupIDtoName(5), QStringLiteral("五"));
    QCOMPARE(g_user.groupIDtoName(9), QString());
    QCOMPARE(g_user.getGroupDmNum(5), 2);
    // Group 0 counts all loaded domains, although none of them has groupID 0; an ID that no domain
    // uses gives 0.
    QCOMPARE(g_user.getGroupDmNum(0), 3);
    QCOMPARE(g_user.getGroupDmNum(7), 0);
    QCOMPARE(g_user.getGroupDmNum(&g_user.groupList[1]), 1);
}

// The .moc include after this is needed because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(DomainsTest)
#include "tst_domains.moc"
