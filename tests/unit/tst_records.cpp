// Record calls: loading, creating (both families and their defaults), changing,
// single actions and batch deletion.
#include "ApiFixture.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

using namespace ApiFixture;

namespace {

// Every value is JSON text, the numeric ones too, so the loader has to convert state, MX, TTL and
// the ids.
QJsonObject recordEntry(const QString &id, const QString &host, const QString &viewID)
{
    return QJsonObject { { "recordID", id }, { "domains", "a.com" }, { "record", host },
                         { "type", "A" },    { "value", "1.2.3.4" }, { "state", "1" },
                         { "MX", "5" },      { "TTL", "600" },       { "viewID", viewID } };
}

} // namespace

// Drives the record calls of g_user with a test-owned Domain and checks both what is sent and what
// is written back. Replies are scripted on the server before each call, and the recorded request
// is inspected after it. The domain dm is handed over by pointer and changed by the loads, so init
// builds it anew for each test and data row.
class RecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void getRecord_data();
    void getRecord();
    void failedLoadKeepsRecords();
    void domainListReloadedDuringLoad_data();
    void domainListReloadedDuringLoad();
    void addRecordFields_data();
    void addRecordFields();
    void addRecordFillsOkRec_data();
    void addRecordFillsOkRec();
    void addRecordForDomainSetsOwner();
    void editRecordSendsOnlyGivenFields_data();
    void editRecordSendsOnlyGivenFields();
    void recordActions_data();
    void recordActions();
    void delRecordS();

private:
    ScriptedServer server;
    Domain dm;
};

void RecordsTest::init()
{
    server.reset();
    resetUser(server);
    // Assigning a new Domain drops the records and the stale mark that an earlier test left
    // behind.
    dm = Domain();
    dm.domainsID = 31;
    dm.domains = "a.com";
    // The Beijing line sits below the telecom line, so its name is found only if the search goes
    // into the nested views.
    dm.taocan.views
        = { View { "默认", 0, {} }, View { "电信", telecom, { View { "北京电信", beijingTelecom, {} } } } };
}

void RecordsTest::getRecord_data()
{
    QTest::addColumn<QJsonValue>("recordCount");
    QTest::addColumn<int>("result");
    QTest::newRow("count as text") << QJsonValue("3") << 3;
    QTest::newRow("count as number") << QJsonValue(3) << 3;
    // Undefined stands for a key that is not sent. The result is then 0 although the three records
    // are still loaded, so the return value reports the service's count and not the size of the
    // list.
    QTest::newRow("count missing") << QJsonValue(QJsonValue::Undefined) << 0;
}

void RecordsTest::getRecord()
{
    QFETCH(QJsonValue, recordCount);
    QFETCH(int, result);
    // The third entry gets its recordID as a number instead of text; it must stay in the list, but
    // with the id 0.
    QJsonObject numericID = recordEntry("0", "n", "0");
    numericID.insert("recordID", 99);
    QJsonObject data { { "data",
                         QJsonArray { recordEntry("11", "www", QString::number(beijingTelecom)),
                                      recordEntry("12", "@", "805306368"), numericID } } };
    if (!recordCount.isUndefined())
        data.insert("recordCount", recordCount);
    server.enqueue(Reply::envelope(0, data));
    // This record must be gone after the load: the list has 3 entries, not 4. The mark set next
    // makes its clearing visible.
    dm.records.append(Record());
    dm.recordsStale = true;

    QCOMPARE(g_user.getRecord(&dm), result);
    // Loaded: the records count as fresh.
    QVERIFY(!dm.recordsStale);
    const QMap<QString, QString> form = server.lastRequest().form();
    QCOMPARE(server.lastRequest().path, QByteArray("/api/record/list/"));
    QCOMPARE(form.value("domainID"), QStringLiteral("31"));
    QCOMPARE(form.value("page"), QStringLiteral("1"));
    QCOMPARE(form.value("pageSize"), QStringLiteral("999"));

    QCOMPARE(dm.records.size(), 3);
    const Record &www = dm.records.at(0);
    QCOMPARE(www.recordID, 11);
    QCOMPARE(www.record, QStringLiteral("www"));
    QCOMPARE(www.domains, QStringLiteral("a.com"));
    QCOMPARE(www.type, QStringLiteral("A"));
    QCOMPARE(www.value, QStringLiteral("1.2.3.4"));
    QCOMPARE(www.state, 1);
    QCOMPARE(www.MX, 5);
    QCOMPARE(www.TTL, 600);
    // The viewIDCopy must start out equal to viewID.
    QCOMPARE(www.viewID, beijingTelecom);
    QCOMPARE(www.viewIDCopy, beijingTelecom);
    QCOMPARE(www.viewName, QStringLiteral("北京电信"));
    QCOMPARE(www.view.viewID, beijingTelecom);
    // Each record points back at the very Domain that was passed in, not at a copy.
    QCOMPARE(www.dm, &dm);
    QCOMPARE(www.row, -1);
    QCOMPARE(www.json.value("record").toString(), QStringLiteral("www"));

    // A line the plan does not offer has no name.
    QCOMPARE(dm.records.at(1).viewName, QStringLiteral("未知"));
    QCOMPARE(dm.records.at(2).recordID, 0);
}

void RecordsTest::failedLoadKeepsRecords()
{
    Record kept;
    kept.recordID = 5;
    dm.records.append(kept);
    // Set before the call, so a failed load that wrongly cleared it would be noticed.
    dm.recordsStale = true;
    server.enqueue(Reply::envelope(2005, QJsonValue(), "域名不存在"));
    QCOMPARE(g_user.getRecord(&dm), 0);
    QCOMPARE(dm.records.size(), 1);
    QCOMPARE(dm.records.first().recordID, 5);
    // Not loaded: a reader must not take the kept records for the domain's own.
    QVERIFY(dm.recordsStale);
}

void RecordsTest::domainListReloadedDuringLoad_data()
{
    QTest::addColumn<bool>("reload");
    QTest::addColumn<int>("result");
    QTest::newRow("list kept") << false << 1;
    QTest::newRow("list reloaded while waiting") << true << 0;
}

// A loaded domain may be freed by a handler that runs during the wait; the loader
// must then leave it alone (the sanitizer build catches a write into it).
void RecordsTest::domainListReloadedDuringLoad()
{
    QFETCH(bool, reload);
    QFETCH(int, result);
    // The list holds a copy of dm, and the pointer taken next refers to that copy inside the list.
    // It is valid only until the list is replaced.
    g_user.domainList = { dm };
    Domain *loaded = &g_user.domainList.first();
    server.enqueue(Reply::envelope(0,
                                   QJsonObject { { "recordCount", "1" },
                                                 { "data", QJsonArray { recordEntry("11", "www", "0") } } })
                       .withDelay(200));
    if (reload) {
        // The timer fires at 50 ms while the reply is held back for 200 ms, so the list changes in
        // the middle of getRecord, whose wait lets events run.
        QTimer::singleShot(50, [] {
            Domain other;
            other.domainsID = 77;
            // This assignment drops the element that getRecord was given, so its pointer no longer
            // leads to a live domain.
            g_user.domainList = { other };
        });
    }
    // After a reload the result is 0 even though the reply reports one record.
    QCOMPARE(g_user.getRecord(loaded), result);
    if (!reload) {
        QCOMPARE(loaded->records.size(), 1);
        QCOMPARE(loaded->records.first().dm, loaded);
    } else {
        // The old pointer must not be read in this branch. The checks look at the new list
        // instead, where the late reply must not have put any records.
        QCOMPARE(g_user.domainList.size(), 1);
        QVERIFY(g_user.domainList.first().records.isEmpty());
    }
    // The user is global, so the domains are removed instead of being left behind after the test.
    g_user.domainList.clear();
}

void RecordsTest::addRecordFields_data()
{
    QTest::addColumn<QStringList>(
        "args"); // value, type, viewID, host, TTL, MX; missing ones use the defaults
    QTest::addColumn<QStringList>("sent"); // domainID host mx ttl type value viewID

    QTest::newRow("only a value") << QStringList { "1.1.1.1" }
                                  << QStringList { "31", "@", "10", "600", "A", "1.1.1.1", "0" };
    // The arguments and the sent values are listed in different orders, so a mix-up of two
    // parameters shows: the fourth argument, mx1, must arrive as host.
    QTest::newRow("every field") << QStringList {
        "mail.a.com", "MX", "286736640", "mx1", "3600", "20"
    } << QStringList { "31", "mx1", "20", "3600", "MX", "mail.a.com", "286736640" };
    // An unescaped & would split the value into two fields, and an unescaped + would be read as a
    // space, so this passes only if the value is encoded.
    QTest::newRow("TXT value with reserved characters")
        << QStringList { "v=spf1 include:_spf.a.com ~all & more+", "TXT" }
        << QStringList { "31", "@", "10", "600", "TXT", "v=spf1 include:_spf.a.com ~all & more+", "0" };
}

void RecordsTest::addRecordFields()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, sent);
    // A route answers every request to this path, which is needed because each row sends two.
    server.route("/api/record/create/", Reply::envelope(0, QJsonObject()));

    // Through the int family with its overloads, then through the Domain* family.
    bool ok = false;
    // The overloads are chosen by the number of arguments. The last case reads args[5], so a row
    // must have one, two or all six of them.
    switch (args.size()) {
    case 1:
        ok = g_user.addRecord(31, args[0]) && g_user.addRecord(&dm, args[0]);
        break;
    case 2:
        ok = g_user.addRecord(31, args[0], args[1]) && g_user.addRecord(&dm, args[0], args[1]);
        break;
    default:
        ok = g_user.addRecord(31, args[0], args[1], args[2], args[3], args[4], args[5])
            && g_user.addRecord(&dm, args[0], args[1], args[2], args[3], args[4], args[5]);
    }
    QVERIFY(ok);
    // One request from each family; both must carry the same fields and values, which works
    // because dm has the id 31 too.
    QCOMPARE(server.requestCount(), 2);
    for (const RecordedRequest &request : server.requests()) {
        QCOMPARE(request.formNames(),
                 (QStringList { "domainID", "host", "mx", "timestamp", "ttl", "type", "value", "viewID" }));
        const QMap<QString, QString> form = request.form();
        const QStringList values { form["domainID"], form["host"],  form["mx"],    form["ttl"],
                                   form["type"],     form["value"], form["viewID"] };
        QCOMPARE(values, sent);
    }
}

void RecordsTest::addRecordFillsOkRec_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<int>("recordID");
    QTest::addColumn<int>("viewID");
    QTest::addColumn<QString>("viewName");

    const QJsonObject base { { "record", "www" }, { "type", "A" }, { "value", "1.2.3.4" },
                             { "state", 1 },      { "MX", 10 },    { "TTL", 600 } };
    QJsonObject numbers = base;
    numbers.insert("recordID", 501);
    numbers.insert("viewID", 286736997);
    // No Domain is passed to this call and the test's own plan lacks this line, so its name has to
    // come from somewhere other than dm.
    QTest::newRow("numbers") << numbers << 501 << 286736997 << "新疆联通";
    QJsonObject text = base;
    // The reverse of getRecord: there an id sent as a number reads 0, here one sent as text does.
    text.insert("recordID", "502");
    text.insert("viewID", 0);
    QTest::newRow("recordID as text reads 0") << text << 0 << 0 << "默认";
    QJsonObject unknown = base;
    unknown.insert("recordID", 503);
    // A line without a known name keeps its number, and only the name falls back to 未知.
    unknown.insert("viewID", 12345);
    QTest::newRow("line without a name") << unknown << 503 << 12345 << "未知";
}

void RecordsTest::addRecordFillsOkRec()
{
    QFETCH(QJsonObject, data);
    QFETCH(int, recordID);
    QFETCH(int, viewID);
    QFETCH(QString, viewName);
    server.enqueue(Reply::envelope(0, data));

    Record created;
    // The last argument points to the record that is filled from the reply.
    QVERIFY(g_user.addRecord(31, "1.2.3.4", "A", "0", "www", "600", "10", &created));
    QCOMPARE(created.recordID, recordID);
    QCOMPARE(created.viewID, viewID);
    QCOMPARE(created.viewIDCopy, viewID);
    QCOMPARE(created.viewName, viewName);
    QCOMPARE(created.record, QStringLiteral("www"));
    QCOMPARE(created.state, 1);
    QCOMPARE(created.MX, 10);
    QCOMPARE(created.TTL, 600);
    // The whole data object is kept, including a recordID that could not be read as a number.
    QCOMPARE(created.json, data);
    // The int family knows only the domain's id, so there is no Domain to link to.
    QVERIFY(!created.dm);
    QCOMPARE(created.row, -1);
}

void RecordsTest::addRecordForDomainSetsOwner()
{
    // The reply names no domain, so the domains text checked below can come only from dm.
    server.enqueue(Reply::envelope(0, QJsonObject { { "recordID", 7 } }));
    Record created;
    QVERIFY(g_user.addRecord(&dm, "1.2.3.4", "A", "0", "@", "600", "10", &created));
    QCOMPARE(created.dm, &dm);
    QCOMPARE(created.domains, QStringLiteral("a.com"));
    QCOMPARE(created.recordID, 7);

    // The owner is set also when the service refuses; the rest stays.
    server.enqueue(Reply::envelope(3008, QJsonObject { { "recordID", 8 } }, "解析记录已存在"));
    // A new record, so what it holds afterwards was set by the refused call. The reply carries the
    // id 8, but recordID stays 0 because the data of a refusal is not read into it.
    Record refused;
    QVERIFY(!g_user.addRecord(&dm, "1.2.3.4", "A", "0", "@", "600", "10", &refused));
    QCOMPARE(refused.dm, &dm);
    QCOMPARE(refused.domains, QStringLiteral("a.com"));
    QCOMPARE(refused.recordID, 0);
}

void RecordsTest::editRecordSendsOnlyGivenFields_data()
{
    QTest::addColumn<QStringList>("args"); // host type value ttl mx viewID
    QTest::addColumn<QStringList>("names");
    // An empty argument means unchanged, and its field is left out. Sending it empty would ask the
    // service to set an empty value.
    QTest::newRow("only a new value") << QStringList { "", "", "5.6.7.8", "", "", "" }
                                      << QStringList { "domainID", "newvalue", "recordID", "timestamp" };
    QTest::newRow("all fields") << QStringList { "h", "MX", "v", "60", "5", "0" }
                                << QStringList { "domainID", "newhost",   "newmx",    "newttl",   "newtype",
                                                 "newvalue", "newviewID", "recordID", "timestamp" };
    QTest::newRow("line only") << QStringList { "", "", "", "", "", "286736640" }
                               << QStringList { "domainID", "newviewID", "recordID", "timestamp" };
}

void RecordsTest::editRecordSendsOnlyGivenFields()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, names);
    server.enqueue(Reply::envelope(0));
    QVERIFY(g_user.editRecord(&dm, 55, args[0], args[1], args[2], args[3], args[4], args[5]));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/record/modify/"));
    // The exact list proves that fields not given are absent, not merely empty.
    QCOMPARE(request.formNames(), names);
    QCOMPARE(request.form().value("recordID"), QStringLiteral("55"));
    QCOMPARE(request.form().value("domainID"), QStringLiteral("31"));
    if (!args[2].isEmpty())
        QCOMPARE(request.form().value("newvalue"), args[2]);
}

void RecordsTest::recordActions_data()
{
    // The method is looked up by name at run time, so the three actions with the same signature
    // can share one test.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("delete") << QByteArray("delRecord") << QByteArray("/api/record/remove/");
    QTest::newRow("pause") << QByteArray("pauseRecord") << QByteArray("/api/record/pause/");
    QTest::newRow("start") << QByteArray("startRecord") << QByteArray("/api/record/start/");
}

void RecordsTest::recordActions()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    // The two replies for this path are used in order, success first and then the refusal, which
    // matches the order of the loop below.
    server.enqueue(path, Reply::envelope(0));
    server.enqueue(path, Reply::envelope(3010, QJsonValue(), "解析记录不存在"));
    for (bool expected : { true, false }) {
        // Starts with the opposite of the expected value, so a call that never writes its result
        // fails the comparison.
        bool ok = !expected;
        // The call itself returns false if no invokable method has this name and these argument
        // types, which is separate from the result in ok.
        QVERIFY(QMetaObject::invokeMethod(&g_user, method.constData(), Q_RETURN_ARG(bool, ok),
                                          Q_ARG(Domain *, &dm), Q_ARG(int, 55)));
        QCOMPARE(ok, expected);
    }
    const RecordedRequest request = server.requestsTo(path).first();
    QCOMPARE(request.formNames(), (QStringList { "domainID", "recordID", "timestamp" }));
    QCOMPARE(request.form().value("domainID"), QStringLiteral("31"));
    QCOMPARE(request.form().value("recordID"), QStringLiteral("55"));
}

void RecordsTest::delRecordS()
{
    // Four outcomes in one reply: 54 succeeded, 55 failed with a known code, 56 failed with a code
    // that has no text, and 57 has no code and must not count as failed.
    const QJsonArray items { QJsonObject { { "recordID", "54" }, { "code", 0 } },
                             QJsonObject { { "recordID", "55" }, { "code", 3010 } },
                             QJsonObject { { "recordID", "56" }, { "code", 7777 } },
                             QJsonObject { { "recordID", "57" } } };
    server.enqueue(Reply::envelope(0, items));
    QStringList errors, messages;
    // The result follows the code of the envelope, so it is true although two of the records were
    // not deleted. A caller has to look at errors as well.
    QVERIFY(g_user.delRecordS(&dm, "54,55,56,57", errors, messages));
    QCOMPARE(errors, (QStringList { "55", "56" }));
    // Both lists run in parallel, so a code without a text still adds an empty entry to keep the
    // positions matched.
    QCOMPARE(messages, (QStringList { "解析记录不存在", "" }));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/record/batchdelete/"));
    QCOMPARE(request.form().value("recordID"), QStringLiteral("54,55,56,57"));
    QCOMPARE(request.form().value("domainID"), QStringLiteral("31"));

    server.enqueue(
        Reply::envelope(2, QJsonArray { QJsonObject { { "recordID", "60" }, { "code", 3001 } } }, "失败"));
    // Emptied so that the comparisons below see only what the second call adds.
    errors.clear();
    messages.clear();
    // When the whole request is refused, the entries of the single records are still evaluated and
    // reported.
    QVERIFY(!g_user.delRecordS(&dm, "60", errors, messages));
    QCOMPARE(errors, QStringList { "60" });
    QCOMPARE(messages, QStringList { "记录类型不存在" });
}

QTEST_MAIN(RecordsTest)
#include "tst_records.moc"
