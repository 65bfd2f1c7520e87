// The line catalogue and the lines of each plan.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

// Checks the line lists that the service returns: first the whole catalogue, then the flat list
// for each of three plans. One sandbox process and one logged-in client serve the entire run. Qt
// Test calls the private slots in the order declared, and catalogue() fills m_catalogue, which
// planLines() then uses as its reference for ids and names. Running planLines() by itself
// therefore fails, and catalogue() has to stay ahead of it.
class TestLines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogue();
    void planLines_data();
    void planLines();
    void planRefusals();

private:
    QMap<int, QString> m_catalogue; // every line, top-level and sub-lines
    QSet<int> m_topLevel;
    SandboxProcess m_sandbox;
    QScopedPointer<SandboxApi> m_api;
};

// A failure here makes Qt Test skip the other functions, so they use m_api without checking that
// login worked.
void TestLines::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

void TestLines::catalogue()
{
    const ApiResult result = m_api->call(QStringLiteral("/api/service/allviews/"),
                                         { { QStringLiteral("nsGroupID"), QStringLiteral("400") } });
    QCOMPARE(result.code, 0);
    const QJsonObject members = result.object();
    QCOMPARE(members.size(), 15);
    QStringList topNames;
    QMap<QString, int> subLineCounts;
    // QJsonObject keeps its keys sorted as text, the order the client reads them in.
    for (const QString &key : members.keys()) {
        const QJsonObject member = members.value(key).toObject();
        // A numeric viewID would turn into an empty string and then 0, the id of the default line,
        // so the type is checked before converting.
        QVERIFY(member.value(QStringLiteral("viewID")).isString());
        const int id = member.value(QStringLiteral("viewID")).toString().toInt();
        const QString name = member.value(QStringLiteral("viewName")).toString();
        topNames.append(name);
        m_topLevel.insert(id);
        m_catalogue.insert(id, name);
        const QJsonObject subViews = member.value(QStringLiteral("subViews")).toObject();
        subLineCounts.insert(name, subViews.size());
        // Sub-lines are keyed by id with the plain name as value, unlike top-level members, whose
        // id sits in viewID.
        for (const QString &subKey : subViews.keys())
            m_catalogue.insert(subKey.toInt(), subViews.value(subKey).toString());
    }
    QCOMPARE(topNames.mid(0, 3),
             (QStringList { QStringLiteral("默认"), QStringLiteral("电信"), QStringLiteral("联通") }));
    QCOMPARE(topNames.last(), QStringLiteral("SEO"));
    QCOMPARE(subLineCounts.value(QStringLiteral("电信")), 31);
    QCOMPARE(subLineCounts.value(QStringLiteral("联通")), 31);
    QCOMPARE(subLineCounts.value(QStringLiteral("SEO")), 8);
    // 15 top-level lines plus 31 + 31 + 8 sub-lines make 85; two lines sharing an id would
    // overwrite each other in the map and lower the count.
    QCOMPARE(m_catalogue.size(), 85);

    const QList<QPair<int, QString>> samples { { 0, QStringLiteral("默认") },
                                               { 286736657, QStringLiteral("北京电信") },
                                               { 286736997, QStringLiteral("新疆联通") },
                                               { 286736741, QStringLiteral("新疆电信") },
                                               { 286737920, QStringLiteral("鹏博士") },
                                               { 637534208, QStringLiteral("大洋洲") },
                                               { 805306512, QStringLiteral("SEO-百度") },
                                               { 805306519, QStringLiteral("SEO-有道") } };
    for (const auto &sample : samples)
        QCOMPARE(m_catalogue.value(sample.first), sample.second);
}

void TestLines::planLines_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("hasCarrierLines");
    QTest::addColumn<bool>("hasProvinceLines");
    QTest::newRow("free") << "100" << 6 << true << false;
    QTest::newRow("full catalogue") << "400" << 85 << true << true;
    QTest::newRow("business: provinces without carriers") << "1000" << 74 << false << true;
}

void TestLines::planLines()
{
    QFETCH(QString, plan);
    QFETCH(int, count);
    QFETCH(bool, hasCarrierLines);
    QFETCH(bool, hasProvinceLines);
    QVERIFY(!m_catalogue.isEmpty());
    const ApiResult result
        = m_api->call(QStringLiteral("/api/service/views/"), { { QStringLiteral("nsGroupID"), plan } });
    QCOMPARE(result.code, 0);
    const QJsonArray lines = result.array();
    QCOMPARE(lines.size(), count);
    QSet<int> ids;
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        const int id = line.value(QStringLiteral("viewID")).toString().toInt();
        QVERIFY2(m_catalogue.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(line.value(QStringLiteral("viewName")).toString(), m_catalogue.value(id));
        ids.insert(id);
    }
    // The ids are collected in a set, so a line sent twice gives fewer ids than count even though
    // the array size matched.
    QCOMPARE(ids.size(), count);
    QVERIFY(ids.contains(0));
    QCOMPARE(ids.contains(286736640) && ids.contains(286736896), hasCarrierLines);
    // A true flag needs both ids of its pair; 286736657, for one, is 北京电信 in the catalogue.
    QCOMPARE(ids.contains(286736657) && ids.contains(286736913), hasProvinceLines);
}

// A missing nsGroupID has its own code, while a refused number and text that is no number share
// 4010.
void TestLines::planRefusals()
{
    QCOMPARE(m_api->call(QStringLiteral("/api/service/views/")).code, 2029);
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/service/views/"),
                        { { QStringLiteral("nsGroupID"), QStringLiteral("7") } })
                 .code,
             4010);
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/service/views/"),
                        { { QStringLiteral("nsGroupID"), QStringLiteral("abc") } })
                 .code,
             4010);
}

// Runs the class under a QCoreApplication, so no display is needed; the moc include supplies the
// meta-object code for a Q_OBJECT class defined in a .cpp.
QTEST_GUILESS_MAIN(TestLines)
#include "tst_lines.moc"
