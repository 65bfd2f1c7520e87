// The built-in tables of the API client: result-code texts and line names,
// with their lookup rule for unknown entries.
#include "User.h"

#include <QtTest>

// Each test builds its own User. A lookup of an unknown entry adds that entry to the table, so a
// shared object would make the sizes depend on which tests ran before.
class ResultCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void tableSizes();
    void resultMessage_data();
    void resultMessage();
    void unknownCodeTwice();
    void viewName_data();
    void viewName();
    void unknownViewTwice();
    void basicLinesAreNamedLines();
};

void ResultCodesTest::tableSizes()
{
    // The counts hold only for a User that has answered no lookup of an unknown entry yet. Adding
    // or removing a table entry means changing the number here and also the one in
    // unknownCodeTwice or unknownViewTwice, which is one higher.
    User user;
    QCOMPARE(user.resultMessages.size(), size_t(87));
    QCOMPARE(user.viewNames.size(), size_t(85));
}

void ResultCodesTest::resultMessage_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "成功";
    QTest::newRow("1007") << 1007 << "您的账户未开启API Key, API接口无法使用";
    QTest::newRow("2001") << 2001 << "您已经添加过该域名";
    QTest::newRow("2030") << 2030 << "操作失败，您已开启域名操作二次验证功能，请登录Web操作或关闭验证";
    // resultMessage hands out the table text as it stands, so the marker must come back unfilled.
    QTest::newRow("3006 keeps %d") << 3006 << "您的服务只支持%d级解析";
    QTest::newRow("3010") << 3010 << "解析记录不存在";
    QTest::newRow("3014") << 3014 << "当前版本限制TTL最小必须是";
    QTest::newRow("4009") << 4009 << "您无法购买该服务";
    QTest::newRow("6005") << 6005 << "该奖品库存为0";
    QTest::newRow("9004") << 9004 << "非常抱歉，APP暂时无法使用";
    QTest::newRow("-1") << -1 << "API接口关闭";
}

void ResultCodesTest::resultMessage()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    User user;
    QCOMPARE(user.resultMessage(code), text);
}

// The first lookup of 7000 gives an empty text and stores it, taking the table from 87 to 88
// entries. The second finds the stored entry, so the size stays at 88 and the lookup still answers
// empty.
void ResultCodesTest::unknownCodeTwice()
{
    User user;
    QCOMPARE(user.resultMessage(7000), QString());
    QCOMPARE(user.resultMessages.size(), size_t(88));
    QCOMPARE(user.resultMessage(7000), QString());
    QCOMPARE(user.resultMessages.size(), size_t(88));
    QVERIFY(user.resultMessages.count(7000) == 1);
}

void ResultCodesTest::viewName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("default") << 0 << "默认";
    QTest::newRow("telecom") << 286736640 << "电信";
    QTest::newRow("drpeng") << 286737920 << "鹏博士";
    QTest::newRow("oceania") << 637534208 << "大洋洲";
    QTest::newRow("seo youdao") << 805306519 << "SEO-有道";
    QTest::newRow("beijing telecom") << 286736657 << "北京电信";
    QTest::newRow("heilongjiang telecom") << 286736675 << "黑龙江电信";
    QTest::newRow("xinjiang unicom") << 286736997 << "新疆联通";
    QTest::newRow("chongqing unicom") << 286736976 << "重庆联通";
}

void ResultCodesTest::viewName()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    User user;
    QCOMPARE(user.viewName(id), name);
}

// Same rule as for the codes: two lookups of one unknown ID add a single entry, 85 to 86.
void ResultCodesTest::unknownViewTwice()
{
    User user;
    QCOMPARE(user.viewName(286737424), QString()); // a province of the third carrier: not in the table
    QCOMPARE(user.viewName(286737424), QString());
    QCOMPARE(user.viewNames.size(), size_t(86));
}

void ResultCodesTest::basicLinesAreNamedLines()
{
    User user;
    // The order counts as well as the names, because lineIDs and lineNames are matched by position
    // in the loop below.
    QCOMPARE(user.lineNames,
             (QStringList { "默认", "电信", "联通", "移动", "教育网", "铁通", "SEO", "鹏博士" }));
    // Checked before the loop, which runs over lineIDs but also indexes lineNames.
    QCOMPARE(user.lineIDs.size(), user.lineNames.size());
    // An ID text that is not a number turns into 0 and so yields the name of the default line,
    // which fails at every other position.
    for (int i = 0; i < user.lineIDs.size(); ++i)
        QCOMPARE(user.viewName(user.lineIDs.at(i).toInt()), user.lineNames.at(i));
    const QStringList types { "A", "CNAME", "MX", "TXT", "NS", "AAAA" };
    QCOMPARE(user.recordTypes, types);
    QCOMPARE(user.recordTypes2, types);
}

QTEST_GUILESS_MAIN(ResultCodesTest)
#include "tst_resultcodes.moc"
