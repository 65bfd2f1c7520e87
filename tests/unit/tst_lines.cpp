// Plans and resolution lines: the catalogue, the per-plan merge, the caches and
// getVID2V.
#include "ApiFixture.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

using namespace ApiFixture;
using LineList = QList<QPair<QString, int>>;
// QTest stores column values in QVariant, so the LineList columns of merge_data need this
// registration. The alias also keeps the comma of QPair<QString, int> out of the macro's argument
// list.
Q_DECLARE_METATYPE(LineList)

namespace {

// Lines written as "name:id[sub:id,sub:id]" items, for comparisons.
QStringList describe(const QList<View> &views)
{
    // Recurses into the sub-lines. The brackets appear only when there are some, so a heading with
    // id -1 and one sub-line reads "电信:-1[北京电信:286736657]".
    QStringList out;
    for (const View &v : views) {
        QString text = QStringLiteral("%1:%2").arg(v.viewName).arg(v.viewID);
        if (!v.subViews.isEmpty())
            text += "[" + describe(v.subViews).join(",") + "]";
        out.append(text);
    }
    return out;
}

} // namespace

class LinesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void catalogue();
    void merge_data();
    void merge();
    void planCachedCatalogueOnce();
    void failuresAreRetried();
    void getVID2V_data();
    void getVID2V();

private:
    ScriptedServer server;
};

void LinesTest::init()
{
    // QTest calls this before every test function and every data row. g_user and the server
    // outlive a single test, so cached lines or counted requests left by one would spoil the size
    // checks of the next.
    server.reset();
    resetUser(server);
}

void LinesTest::catalogue()
{
    // The qualifier is needed: inside this class a plain catalogue() would name the test slot
    // itself.
    QJsonObject data = ApiFixture::catalogue();
    // Entries that are not objects, and "5" below with its non-numeric identifier, must be left
    // out without losing the rest.
    data.insert("0", "not an object");
    data.insert("4", QJsonObject { { "viewID", 536870912 }, { "viewName", "国外" } }); // number identifier
    data.insert("5", QJsonObject { { "viewID", "abc" }, { "viewName", "bad" } });
    data.insert("10",
                QJsonObject { { "viewID", "805306368" },
                              { "viewName", "SEO" },
                              { "subViews",
                                QJsonObject { { "805306513", "SEO-谷歌" },
                                              { "805306512", "SEO-百度" },
                                              { "x", "skipped" } } } });
    server.route("/api/service/allviews/", Reply::envelope(0, data));
    server.route("/api/service/views/", Reply::envelope(0, QJsonArray()));

    TaoCan plan;
    plan.nsGroupID = 100;
    g_user.getTaoCanView(&plan);
    // Keys in text order: "1", "10", "2", "3", "4".
    QCOMPARE(describe(g_user.allViews),
             (QStringList { "默认:0", "SEO:805306368[SEO-百度:805306512,SEO-谷歌:805306513]",
                            "电信:286736640[北京电信:286736657,天津电信:286736658]",
                            "联通:286736896[北京联通:286736913]", "国外:536870912" }));
}

void LinesTest::merge_data()
{
    QTest::addColumn<LineList>("plan");
    QTest::addColumn<QStringList>("merged");

    QTest::newRow("sub-line under a carrier already in place")
        << LineList { { "默认", 0 }, { "电信", telecom }, { "北京电信", beijingTelecom } }
        << QStringList { "默认:0", "电信:286736640[北京电信:286736657]" };
    // A heading takes its name from the catalogue and the id -1, as the plan itself does not hold
    // that carrier line.
    QTest::newRow("heading for a plan without its carrier line")
        << LineList { { "北京电信", beijingTelecom } } << QStringList { "电信:-1[北京电信:286736657]" };
    // The heading goes between 默认 and 联通, not at the end where its sub-line stood in the plan.
    QTest::newRow("heading inserted before a line in its place")
        << LineList { { "默认", 0 }, { "联通", unicom }, { "北京电信", beijingTelecom } }
        << QStringList { "默认:0", "电信:-1[北京电信:286736657]", "联通:286736896" };
    // Sub-lines keep the plan's order: 286736658 stays before 286736657, though the catalogue
    // lists them the other way round.
    QTest::newRow("two sub-lines share one heading")
        << LineList { { "天津电信", tianjinTelecom }, { "北京电信", beijingTelecom } }
        << QStringList { "电信:-1[天津电信:286736658,北京电信:286736657]" };
    QTest::newRow("plan names kept, catalogue names for sub-lines")
        << LineList { { "默认线路", 0 }, { "电信", telecom }, { "BJ", beijingTelecom } }
        << QStringList { "默认线路:0", "电信:286736640[北京电信:286736657]" };
    QTest::newRow("unknown plan lines dropped")
        << LineList { { "默认", 0 }, { "火星", 999 } } << QStringList { "默认:0" };
    QTest::newRow("empty plan") << LineList {} << QStringList {};
}

void LinesTest::merge()
{
    QFETCH(LineList, plan);
    QFETCH(QStringList, merged);
    server.route("/api/service/allviews/", Reply::envelope(0, ApiFixture::catalogue()));
    server.route("/api/service/views/", Reply::envelope(0, planLines(plan)));

    TaoCan taocan;
    taocan.nsGroupID = 300;
    // A line already in the plan must be replaced by the merge, not added to.
    taocan.views.append(View { "stale", 1, {} });
    g_user.getTaoCanView(&taocan);
    QCOMPARE(describe(taocan.views), merged);
    QCOMPARE(server.requestsTo("/api/service/views/").first().form().value("nsGroupID"),
             QStringLiteral("300"));
    // The cache holds the merged lines, not the raw reply.
    QCOMPARE(g_user.planViews.size(), 1);
    QCOMPARE(describe(g_user.planViews.first().views), merged);
}

void LinesTest::planCachedCatalogueOnce()
{
    routeLines(server);
    // The third plan is a separate object with the first one's nsGroupID, so only a cache keyed by
    // that number can answer it.
    TaoCan a { {}, 100 }, b { {}, 200 }, again { {}, 100 };
    g_user.getTaoCanView(&a);
    g_user.getTaoCanView(&b);
    g_user.getTaoCanView(&again);
    QCOMPARE(server.requestsTo("/api/service/allviews/").size(), 1);
    QCOMPARE(server.requestsTo("/api/service/views/").size(), 2);
    QCOMPARE(describe(again.views), describe(a.views));
    // Without this, two empty results would pass the comparison above.
    QCOMPARE(again.views.size(), 2);
}

void LinesTest::failuresAreRetried()
{
    ModalBoxHelper boxes;
    TaoCan plan { { View { "stale", 1, {} } }, 100 };

    // Catalogue fails: nothing cached, the plan is not asked.
    server.enqueue("/api/service/allviews/", Reply::text("down", 500));
    g_user.getTaoCanView(&plan);
    QVERIFY(plan.views.isEmpty());
    QVERIFY(g_user.allViews.isEmpty());
    QCOMPARE(server.requestsTo("/api/service/views/").size(), 0);

    // An empty catalogue is asked for again next time.
    server.enqueue("/api/service/allviews/", Reply::envelope(0, QJsonObject()));
    // Unlike a failed catalogue, an empty one does not stop the plan from being asked, so this
    // reply is used up here.
    server.enqueue("/api/service/views/", Reply::envelope(1, QJsonValue(), "非法的API Key"));
    g_user.getTaoCanView(&plan);
    QVERIFY(g_user.allViews.isEmpty());

    // Plan request fails: not cached.
    routeLines(server);
    // The queued reply is served once, ahead of the standing route, which then answers the last
    // call.
    server.enqueue("/api/service/views/", Reply::envelope(2, QJsonValue(), "失败"));
    g_user.getTaoCanView(&plan);
    QVERIFY(plan.views.isEmpty());
    QVERIFY(g_user.planViews.isEmpty());

    g_user.getTaoCanView(&plan);
    QCOMPARE(plan.views.size(), 2);
    // Catalogue: failed, empty, then loaded and kept for the fourth call. Plan: not asked in the
    // first call, then refused twice and answered once.
    QCOMPARE(server.requestsTo("/api/service/allviews/").size(), 3);
    QCOMPARE(server.requestsTo("/api/service/views/").size(), 3);
}

void LinesTest::getVID2V_data()
{
    QTest::addColumn<int>("vid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("subLines");
    QTest::newRow("top-level line") << telecom << "电信" << 1;
    QTest::newRow("sub-line") << beijingTelecom << "北京电信" << 0;
    QTest::newRow("default") << 0 << "默认" << 0;
    // An unknown id gives a View with an empty name, which tells it apart from the default line,
    // whose id 0 is a real match.
    QTest::newRow("not in the plan") << beijingUnicom << "" << 0;
}

void LinesTest::getVID2V()
{
    QFETCH(int, vid);
    QFETCH(QString, name);
    QFETCH(int, subLines);
    TaoCan plan;
    // The lines are set by hand and no replies are routed: the lookup works on the plan passed in,
    // including its nested sub-lines.
    plan.views
        = { View { "默认", 0, {} }, View { "电信", telecom, { View { "北京电信", beijingTelecom, {} } } } };
    const View found = g_user.getVID2V(&plan, vid);
    QCOMPARE(found.viewName, name);
    QCOMPARE(found.subViews.size(), subLines);
}

QTEST_MAIN(LinesTest)
#include "tst_lines.moc"
