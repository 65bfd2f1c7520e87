// Domain list paging and reply shape, domain creation rules, domain actions, batch
// deletion and groups.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

namespace {
// Gives an empty string when the key is missing or its value is not a JSON string. Comparing the
// result with "1" therefore also checks that the reply sends text and not a number.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

// All tests share one sandbox and, apart from the second accounts, one signed-in demo account. Qt
// Test runs them in the order of declaration, and that order matters: listPages and listEntryShape
// expect exactly the 120 seeded domains, so they have to stay before the tests that create some.
class TestDomains : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listPages_data();
    void listPages();
    void listEntryShape();
    void badPaging_data();
    void badPaging();
    void createRules_data();
    void createRules();
    void domainLimit();
    void lockPauseRemove();
    void batchDeleteCodes();
    void groups();

private:
    QJsonArray listAll();
    SandboxProcess m_sandbox;
    // Set in initTestCase, once the sandbox is running and its base URL can be used.
    QScopedPointer<SandboxApi> m_api;
};

void TestDomains::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

// 500 is the largest page size the list accepts, as badPaging shows with 501. The 120 demo domains
// and the few added by the tests fit on that single page. A refused call gives an empty array, not
// an error.
QJsonArray TestDomains::listAll()
{
    return m_api
        ->call(QStringLiteral("/api/domain/list/"), { { QStringLiteral("pageSize"), QStringLiteral("500") } })
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

// The demo account has 120 domains whose IDs run from 1 in list order. At 50 per page that makes 3
// pages: page 2 starts with ID 50 + 1 = 51, and page 3 starts with 101 and holds the last 20.
void TestDomains::listPages_data()
{
    QTest::addColumn<QString>("page"); // empty: not sent
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<QString>("pageCount");
    QTest::newRow("no page field") << ""
                                   << "50" << 50 << "1"
                                   << "3";
    QTest::newRow("page 2") << "2"
                            << "50" << 50 << "51"
                            << "3";
    QTest::newRow("last, partial page") << "3"
                                        << "50" << 20 << "101"
                                        << "3";
    // A page after the last one is not an error: the code is 0, the list is empty and the page
    // count is still right. The empty first ID is not compared.
    QTest::newRow("past the end") << "4"
                                  << "50" << 0 << ""
                                  << "3";
    // Neither field is sent, so this row pins the defaults: page 1 with 20 entries, and 120 / 20 =
    // 6 pages.
    QTest::newRow("default page size") << ""
                                       << "" << 20 << "1"
                                       << "6";
    QTest::newRow("one per page") << "120"
                                  << "1" << 1 << "120"
                                  << "120";
}

void TestDomains::listPages()
{
    QFETCH(QString, page);
    QFETCH(QString, pageSize);
    QFETCH(int, count);
    QFETCH(QString, firstId);
    QFETCH(QString, pageCount);
    SandboxApi::Fields fields;
    // An empty column means that the field is left out altogether, which is what brings in the
    // default; an empty value would be a different request.
    if (!page.isEmpty())
        fields.insert(QStringLiteral("page"), page);
    if (!pageSize.isEmpty())
        fields.insert(QStringLiteral("pageSize"), pageSize);
    const ApiResult result = m_api->call(QStringLiteral("/api/domain/list/"), fields);
    QCOMPARE(result.code, 0);
    const QJsonObject data = result.object();
    // Compared as a JSON value, so a number 120 would fail: the reply has to carry the count as a
    // string.
    QCOMPARE(data.value(QStringLiteral("recordCount")), QJsonValue(QStringLiteral("120")));
    QCOMPARE(text(data, "pageCount"), pageCount);
    const QJsonArray items = data.value(QStringLiteral("data")).toArray();
    QCOMPARE(items.size(), count);
    // An empty array has no first element to look at.
    if (count > 0)
        QCOMPARE(text(items.first().toObject(), "domainsID"), firstId);
}

void TestDomains::listEntryShape()
{
    const QJsonArray all = listAll();
    QCOMPARE(all.size(), 120);
    QSet<int> plans;
    int withoutPlan = 0;
    int locked = 0;
    int paused = 0;
    for (const QJsonValue &value : all) {
        const QJsonObject entry = value.toObject();
        // These six are strings in every entry, IDs and flags included. The key serves as the
        // failure message and tells which one was wrong.
        for (const char *key : { "domainsID", "record", "state", "userLock", "groupID", "domains" })
            QVERIFY2(entry.value(QLatin1String(key)).isString(), key);
        // The plan is the exception: it is a number, and the key is missing altogether for a
        // domain without a plan.
        if (entry.contains(QStringLiteral("nsGroupID"))) {
            QVERIFY(entry.value(QStringLiteral("nsGroupID")).isDouble());
            plans.insert(entry.value(QStringLiteral("nsGroupID")).toInt());
        } else {
            ++withoutPlan;
        }
        // Each comparison adds 0 or 1. A userLock of "1" means locked and a state of "1" paused,
        // the same values that lockPauseRemove sees after those actions.
        locked += text(entry, "userLock") == QLatin1String("1");
        paused += text(entry, "state") == QLatin1String("1");
    }
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(plans, (QSet<int> { 400, 1000 }));
    // The exact numbers are left open; what counts is that the demo data has at least one domain
    // of each kind.
    QVERIFY(withoutPlan > 0);
    QVERIFY(locked > 0);
    QVERIFY(paused > 0);
    QCOMPARE(text(all.first().toObject(), "record"), QStringLiteral("10"));
}

// Each row has one bad field and one valid one, so the refusal can only come from the bad one.
void TestDomains::badPaging_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pageSize");
    QTest::newRow("page 0") << "0"
                            << "10";
    QTest::newRow("negative page") << "-1"
                                   << "10";
    QTest::newRow("page not a number") << "two"
                                       << "10";
    QTest::newRow("page size 0") << "1"
                                 << "0";
    // One above the limit of 500 that listAll uses.
    QTest::newRow("page size too large") << "1"
                                         << "501";
}

void TestDomains::badPaging()
{
    QFETCH(QString, page);
    QFETCH(QString, pageSize);
    const ApiResult result
        = m_api->call(QStringLiteral("/api/domain/list/"),
                      { { QStringLiteral("page"), page }, { QStringLiteral("pageSize"), pageSize } });
    // A bad value is refused and not replaced by the default or the nearest valid value.
    QCOMPARE(result.code, 3);
}

// The rows share the demo account, so a domain accepted in one row is still there in the next. A
// new row that expects 0 needs a name no other row has added.
void TestDomains::createRules_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("serviceID"); // empty: not sent
    QTest::addColumn<QString>("months");
    QTest::addColumn<int>("code");
    QTest::newRow("new .com") << "newzone.com"
                              << "1000"
                              << "1" << 0;
    // The name is stored as mixedcase.net; createRules derives that form from the input.
    QTest::newRow("upper case and final dot") << "MixedCase.NET."
                                              << "400"
                                              << "12" << 0;
    QTest::newRow("two-level suffix") << "shop.com.cn"
                                      << "100"
                                      << "1" << 0;
    QTest::newRow("no plan given") << "noplan.org"
                                   << ""
                                   << "" << 0;
    // bluefin.com comes from the demo data. A domain in the same account gives 2001, one held by
    // another account 2002.
    QTest::newRow("already added") << "bluefin.com"
                                   << "1000"
                                   << "1" << 2001;
    QTest::newRow("already added, other case") << "BLUEFIN.com"
                                               << "1000"
                                               << "1" << 2001;
    QTest::newRow("owned by another account") << "othersite.com"
                                              << "1000"
                                              << "1" << 2002;
    // An empty name shares the code 2000 with a subdomain, while names that are malformed get
    // 2024.
    QTest::newRow("empty") << ""
                           << "1000"
                           << "1" << 2000;
    QTest::newRow("subdomain") << "www.newzone2.com"
                               << "1000"
                               << "1" << 2000;
    QTest::newRow("single label") << "localhost"
                                  << "1000"
                                  << "1" << 2024;
    QTest::newRow("underscore") << "bad_name.com"
                                << "1000"
                                << "1" << 2024;
    QTest::newRow("leading hyphen") << "-bad.com"
                                    << "1000"
                                    << "1" << 2024;
    QTest::newRow("empty label") << "bad..com"
                                 << "1000"
                                 << "1" << 2024;
    QTest::newRow("blank inside") << "bad name.com"
                                  << "1000"
                                  << "1" << 2024;
    // 62 letters and the four characters of ".com" make 66. The label is still within the 63
    // characters DNS allows, so it is the total length that gets refused.
    QTest::newRow("66 bytes") << QString(62, QLatin1Char('a')) + ".com"
                              << "1000"
                              << "1" << 2023;
    // 61 + 4 = 65 is the longest name accepted, which fixes the limit from both sides together
    // with the row above.
    QTest::newRow("65 bytes") << QString(61, QLatin1Char('a')) + ".com"
                              << "1000"
                              << "1" << 0;
    QTest::newRow("reserved") << "example.com"
                              << "1000"
                              << "1" << 2025;
    QTest::newRow("unsupported suffix") << "zone.invalid"
                                        << "1000"
                                        << "1" << 2016;
    QTest::newRow("unknown plan") << "planless.com"
                                  << "7"
                                  << "1" << 4010;
    // The same name as in the row before can be used again, because a refused request adds
    // nothing.
    QTest::newRow("plan not a number") << "planless.com"
                                       << "x"
                                       << "1" << 4010;
    // Zero months is refused, while leaving the field out, as in the row without a plan, is fine.
    QTest::newRow("zero months") << "monthless.com"
                                 << "1000"
                                 << "0" << 2012;
}

void TestDomains::createRules()
{
    QFETCH(QString, domain);
    QFETCH(QString, serviceID);
    QFETCH(QString, months);
    QFETCH(int, code);
    // Only this row needs a second account that already holds the domain. The comparison with
    // QLatin1String compares the text of the tag, not the pointers.
    if (QTest::currentDataTag() == QLatin1String("owned by another account")) {
        QCOMPARE(m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"),
                                   QStringLiteral("other@zonary.test"), QStringLiteral("--password"),
                                   QStringLiteral("other-pw") }),
                 0);
        SandboxApi other(m_sandbox.baseUrl());
        QVERIFY(other.login(QStringLiteral("other@zonary.test"), QStringLiteral("other-pw")));
        QCOMPARE(
            other.call(QStringLiteral("/api/domain/create/"), { { QStringLiteral("domain"), domain } }).code,
            0);
    }
    // The domain is sent even when it is empty, since the row "empty" tests just that; the two
    // optional fields are left out instead.
    SandboxApi::Fields fields { { QStringLiteral("domain"), domain } };
    if (!serviceID.isEmpty())
        fields.insert(QStringLiteral("serviceID"), serviceID);
    if (!months.isEmpty())
        fields.insert(QStringLiteral("months"), months);
    const ApiResult result = m_api->call(QStringLiteral("/api/domain/create/"), fields);
    QCOMPARE(result.code, code);
    // A refusal must come with a message, and there is no domain to look for afterwards.
    if (code != 0) {
        QVERIFY(!result.message.isEmpty());
        return;
    }
    // The expected stored form is lower case without the final dot: MixedCase.NET. becomes
    // mixedcase.net.
    const QString name = domain.toLower().remove(QRegularExpression(QStringLiteral("\\.$")));
    QCOMPARE(text(result.object(), "domains"), name);
    // The reply alone would not show that the domain was stored, so it is also looked up in a
    // fresh list.
    bool listed = false;
    for (const QJsonValue &entry : listAll())
        listed = listed || text(entry.toObject(), "domains") == name;
    QVERIFY(listed);
}

// Uses an account of its own with a limit of 2, so the first two creations succeed and the third
// is refused with 2020.
void TestDomains::domainLimit()
{
    const QString email = QStringLiteral("small@zonary.test");
    QCOMPARE(m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"), email,
                               QStringLiteral("--password"), QStringLiteral("small-pw"),
                               QStringLiteral("--domain-limit"), QStringLiteral("2") }),
             0);
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(email, QStringLiteral("small-pw")));
    QCOMPARE(api.call(QStringLiteral("/api/domain/create/"),
                      { { QStringLiteral("domain"), QStringLiteral("small1.com") } })
                 .code,
             0);
    QCOMPARE(api.call(QStringLiteral("/api/domain/create/"),
                      { { QStringLiteral("domain"), QStringLiteral("small2.com") } })
                 .code,
             0);
    const ApiResult third = api.call(QStringLiteral("/api/domain/create/"),
                                     { { QStringLiteral("domain"), QStringLiteral("small3.com") } });
    QCOMPARE(third.code, 2020);
    // Here the message is pinned word for word, where createRules only asks that there is one.
    QCOMPARE(third.message, QStringLiteral("域名数量超过您所在用户组限制"));
    // Another account's domains are neither listed nor reachable.
    const ApiResult list = api.call(QStringLiteral("/api/domain/list/"));
    // The count stays at 2, so the refused third domain was not stored.
    QCOMPARE(text(list.object(), "recordCount"), QStringLiteral("2"));
    // Another account's domain gets 2005, the same code as a domain that does not exist. The call
    // below repeats this with an ID, since the actions take a name or an ID: 1 is the first domain
    // of the demo account.
    QCOMPARE(api.call(QStringLiteral("/api/domain/lock/"),
                      { { QStringLiteral("domain"), QStringLiteral("bluefin.com") } })
                 .code,
             2005);
    QCOMPARE(
        api.call(QStringLiteral("/api/domain/lock/"), { { QStringLiteral("domain"), QStringLiteral("1") } })
            .code,
        2005);
}

// Follows one domain through all its states, so each step depends on the one before it. The calls
// switch between ID and name on purpose, to show that the actions accept both.
void TestDomains::lockPauseRemove()
{
    const ApiResult created = m_api->call(QStringLiteral("/api/domain/create/"),
                                          { { QStringLiteral("domain"), QStringLiteral("actions.com") } });
    QCOMPARE(created.code, 0);
    const QString id = text(created.object(), "domainsID");
    // The action becomes part of the path: "lock" posts to /api/domain/lock/. Only the code is
    // returned; the effect is read with entry().
    auto act = [this](const char *action, const QString &domain) {
        return m_api
            ->call(QStringLiteral("/api/domain/%1/").arg(QLatin1String(action)),
                   { { QStringLiteral("domain"), domain } })
            .code;
    };
    // Fetches the list anew on each call, so it shows the state after the latest action. Once the
    // domain is removed it returns an empty object.
    auto entry = [this, &id]() {
        for (const QJsonValue &value : listAll()) {
            if (text(value.toObject(), "domainsID") == id)
                return value.toObject();
        }
        return QJsonObject();
    };

    QCOMPARE(act("lock", id), 0);
    QCOMPARE(text(entry(), "userLock"), QStringLiteral("1"));
    // While locked, a domain can be neither paused nor removed; both give 2010. The state checked
    // afterwards is still "0", so the refused pause changed nothing.
    QCOMPARE(act("pause", QStringLiteral("actions.com")), 2010);
    QCOMPARE(act("remove", id), 2010);
    QCOMPARE(text(entry(), "state"), QStringLiteral("0"));
    // The lock has to go first, or the pause below would be refused again.
    QCOMPARE(act("unlock", QStringLiteral("actions.com")), 0);
    QCOMPARE(act("pause", id), 0);
    QCOMPARE(text(entry(), "state"), QStringLiteral("1"));
    // "start" undoes the pause, and the name is found regardless of upper or lower case.
    QCOMPARE(act("start", QStringLiteral("ACTIONS.com")), 0);
    QCOMPARE(text(entry(), "state"), QStringLiteral("0"));
    QCOMPARE(act("remove", QStringLiteral("actions.com")), 0);
    QVERIFY(entry().isEmpty());
    // The ID of a removed domain is unknown from then on and gives 2005; an empty field gives 2013
    // instead.
    QCOMPARE(act("remove", id), 2005);
    QCOMPARE(act("pause", QString()), 2013);
}

void TestDomains::batchDeleteCodes()
{
    QStringList ids;
    for (const char *name : { "batch1.com", "batch2.com", "batch3.com" }) {
        const ApiResult created = m_api->call(QStringLiteral("/api/domain/create/"),
                                              { { QStringLiteral("domain"), QLatin1String(name) } });
        QCOMPARE(created.code, 0);
        ids.append(text(created.object(), "domainsID"));
    }
    // The second domain is locked so that its deletion fails between two that succeed.
    QCOMPARE(m_api->call(QStringLiteral("/api/domain/lock/"), { { QStringLiteral("domain"), ids[1] } }).code,
             0);

    // The entries that must fail stand before and after the third domain, which shows that a
    // failure does not stop the rest of the batch.
    const QString sent
        = QStringList { ids[0], ids[1], QStringLiteral("999999"), ids[2], QStringLiteral("abc") }.join(
            QLatin1Char(','));
    const ApiResult result
        = m_api->call(QStringLiteral("/api/domain/batchdelete/"), { { QStringLiteral("domainID"), sent } });
    // The code of the whole reply is 0 although three of the five deletions fail; the outcome of
    // each is in its own entry.
    QCOMPARE(result.code, 0);
    const QJsonArray items = result.array();
    // Checked before the loop, which uses the same index for the five expected pairs.
    QCOMPARE(items.size(), 5);
    // The answers come in the order the IDs were sent. An unknown number and a text that is no
    // number both give 2005.
    const QList<QPair<QString, int>> expected { { ids[0], 0 },
                                                { ids[1], 2010 },
                                                { QStringLiteral("999999"), 2005 },
                                                { ids[2], 0 },
                                                { QStringLiteral("abc"), 2005 } };
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        // The ID is returned as it was sent, even "abc", so a caller can match each answer to its
        // request.
        QCOMPARE(text(item, "domainID"), expected[i].first);
        QVERIFY(item.value(QStringLiteral("code")).isDouble());
        QCOMPARE(item.value(QStringLiteral("code")).toInt(), expected[i].second);
    }
    // The codes are confirmed against the list: the two deletions reported as done are gone, and
    // the locked domain is still there.
    QStringList remaining;
    for (const QJsonValue &value : listAll())
        remaining.append(text(value.toObject(), "domains"));
    QVERIFY(!remaining.contains(QStringLiteral("batch1.com")));
    QVERIFY(remaining.contains(QStringLiteral("batch2.com")));
    QVERIFY(!remaining.contains(QStringLiteral("batch3.com")));

    QCOMPARE(
        m_api->call(QStringLiteral("/api/domain/batchdelete/"), { { QStringLiteral("domainID"), QString() } })
            .code,
        2013);
}

void TestDomains::groups()
{
    // Without a groupID the call creates a group and returns the new ID, which the rest of the
    // test works with.
    const ApiResult added = m_api->call(QStringLiteral("/api/domain/editgroup/"),
                                        { { QStringLiteral("groupName"), QStringLiteral("临时") },
                                          { QStringLiteral("displayOrder"), QStringLiteral("7") } });
    QCOMPARE(added.code, 0);
    const QString groupId = text(added.object(), "groupID");
    // A name already in use gives 2, and a blank one gives 3.
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/domain/editgroup/"),
                        { { QStringLiteral("groupName"), QStringLiteral("临时") } })
                 .code,
             2);
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/domain/editgroup/"),
                        { { QStringLiteral("groupName"), QStringLiteral(" ") } })
                 .code,
             3);

    // Same path with "groupID" renames.
    const ApiResult renamed = m_api->call(QStringLiteral("/api/domain/editgroup/"),
                                          { { QStringLiteral("groupID"), groupId },
                                            { QStringLiteral("groupName"), QStringLiteral("长期") },
                                            { QStringLiteral("displayOrder"), QStringLiteral("8") } });
    QCOMPARE(renamed.code, 0);
    // Taken while the new group exists; the last check compares its size with the list after the
    // deletion.
    const QJsonArray groups = m_api->call(QStringLiteral("/api/domain/getgrouplist/")).array();
    // Stays empty if the ID is not listed, and the comparisons below then fail.
    QJsonObject found;
    for (const QJsonValue &value : groups) {
        if (text(value.toObject(), "groupID") == groupId)
            found = value.toObject();
    }
    QCOMPARE(text(found, "groupName"), QStringLiteral("长期"));
    QCOMPARE(text(found, "displayOrder"), QStringLiteral("8"));

    // Move a domain in, then delete the group: the domain becomes ungrouped.
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/domain/editdomaingroup/"),
                        { { QStringLiteral("domainID"), QStringLiteral("3") },
                          { QStringLiteral("groupID"), groupId } })
                 .code,
             0);
    // IDs run from 1 in list order, so the domain with ID 3 is at index 2. This holds only as long
    // as none of the first three demo domains is removed by an earlier test.
    QCOMPARE(text(listAll().at(2).toObject(), "groupID"), groupId);
    // An unknown group is refused, and the domain stays in the group it was moved to.
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/domain/editdomaingroup/"),
                        { { QStringLiteral("domainID"), QStringLiteral("3") },
                          { QStringLiteral("groupID"), QStringLiteral("99999") } })
                 .code,
             3);
    QCOMPARE(
        m_api->call(QStringLiteral("/api/domain/delgroup/"), { { QStringLiteral("groupID"), groupId } }).code,
        0);
    // A groupID of "0" stands for no group; the domain itself is still in its place in the list.
    QCOMPARE(text(listAll().at(2).toObject(), "groupID"), QStringLiteral("0"));
    // The group is gone, so deleting it a second time gives 3.
    QCOMPARE(
        m_api->call(QStringLiteral("/api/domain/delgroup/"), { { QStringLiteral("groupID"), groupId } }).code,
        3);
    // Exactly one group fewer than before, so the refused calls created none and the deletion took
    // no other group with it.
    QCOMPARE(m_api->call(QStringLiteral("/api/domain/getgrouplist/")).array().size(), groups.size() - 1);
}

QTEST_GUILESS_MAIN(TestDomains)
#include "tst_domains.moc"
