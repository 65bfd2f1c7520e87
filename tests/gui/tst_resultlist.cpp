// The result lists of the runs (batch jobs, add-domains, zone import): lines are
// shown as plain text in their order; inside a run they are shown at most every
// 100 ms and all of them once the run ends, however it ends.
#include "ResultList.h"
#include "SimulatedTime.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

class TestResultList : public QObject
{
    Q_OBJECT

private slots:
    void outsideARunEveryLineShowsAtOnce();
    void insideARunLinesShowTogetherAtMostEveryInterval();
    void everyLineShowsWhenTheRunEnds();
    void aListGoneDuringTheRunIsLeftAlone();
};

void TestResultList::outsideARunEveryLineShowsAtOnce()
{
    QTextEdit list;
    ResultList::appendLine(&list, QStringLiteral("<b>a.example</b>\t成功"));
    ResultList::appendLine(&list, QStringLiteral("b.example\t失败 %1"));
    QCOMPARE(list.toPlainText(), QStringLiteral("<b>a.example</b>\t成功\nb.example\t失败 %1"));
}

void TestResultList::insideARunLinesShowTogetherAtMostEveryInterval()
{
    SimulatedTime time;
    QTextEdit ok;
    QTextEdit failed;
    ok.resize(200, 60);
    ok.show();
    {
        const ResultList::Deferred lines({ &ok, &failed });
        // The first line of a run shows at once.
        ResultList::appendLine(&ok, QStringLiteral("1"));
        QCOMPARE(ok.toPlainText(), QStringLiteral("1"));
        time.advance(30);
        ResultList::appendLine(&ok, QStringLiteral("2"));
        ResultList::appendLine(&failed, QStringLiteral("x"));
        ResultList::appendLine(&ok, QStringLiteral("3"));
        QCOMPARE(ok.toPlainText(), QStringLiteral("1"));
        QCOMPARE(failed.toPlainText(), QStringLiteral("x"));
        // 100 ms after the first showing, the lines that came meanwhile show.
        time.advance(69);
        QCOMPARE(ok.toPlainText(), QStringLiteral("1"));
        time.advance(1);
        QCOMPARE(ok.toPlainText(), QStringLiteral("1\n2\n3"));
        // Long after the last showing, a line shows at once again.
        time.advance(500);
        for (int i = 4; i <= 40; ++i)
            ResultList::appendLine(&ok, QString::number(i));
        QCOMPARE(ok.toPlainText().count(QLatin1Char('\n')), 3);
        time.advance(100);
        QCOMPARE(ok.toPlainText().split(QLatin1Char('\n')).size(), 40);
        // The newest line is in view.
        QCOMPARE(ok.verticalScrollBar()->value(), ok.verticalScrollBar()->maximum());
        QVERIFY(ok.verticalScrollBar()->maximum() > 0);
    }
}

void TestResultList::everyLineShowsWhenTheRunEnds()
{
    SimulatedTime time;
    QTextEdit ok;
    QStringList expected;
    {
        const ResultList::Deferred lines({ &ok });
        for (int i = 0; i < 5; ++i) {
            expected << QStringLiteral("line %1").arg(i);
            ResultList::appendLine(&ok, expected.last());
        }
        QCOMPARE(ok.toPlainText(), expected.first());
    }
    QCOMPARE(ok.toPlainText(), expected.join(QLatin1Char('\n')));
    // No timer is left behind, and later lines show at once.
    QCOMPARE(Clock::pendingTimers(), 0);
    ResultList::appendLine(&ok, QStringLiteral("after"));
    QVERIFY(ok.toPlainText().endsWith(QStringLiteral("line 4\nafter")));
}

void TestResultList::aListGoneDuringTheRunIsLeftAlone()
{
    SimulatedTime time;
    auto *ok = new QTextEdit;
    QTextEdit failed;
    {
        const ResultList::Deferred lines({ ok, &failed });
        ResultList::appendLine(ok, QStringLiteral("1"));
        ResultList::appendLine(ok, QStringLiteral("2"));
        ResultList::appendLine(&failed, QStringLiteral("x"));
        ResultList::appendLine(&failed, QStringLiteral("y"));
        delete ok;
    }
    QCOMPARE(failed.toPlainText(), QStringLiteral("x\ny"));
    QCOMPARE(Clock::pendingTimers(), 0);
}

QTEST_MAIN(TestResultList)
#include "tst_resultlist.moc"
