// The program told to quit while a loop of changes waits for the service (a
// batch job as the user closes the window): quitting ends the wait of the change
// under way, and the loop that goes on must not send the rest without waiting for
// their answers. The change under way stays in doubt; the others are neither
// sent nor journaled.
//
// Quitting leaves the main thread's event loops unusable for the rest of the
// process, so this is the only test of its program.
#include "ApiFixture.h"
#include "ChangeJournal.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QTemporaryDir>
#include <QtTest>

class TransportQuitTest : public QObject
{
    Q_OBJECT

private slots:
    void loopOfChangesStopsSendingWhenTheProgramQuits();
};

void TransportQuitTest::loopOfChangesStopsSendingWhenTheProgramQuits()
{
    ScriptedServer server;
    // Every answer comes long after the program was told to quit.
    server.setDefaultReply(Reply::envelope(0, QJsonObject { { QStringLiteral("recordID"), 7 } })
                               .withDelay(60000)
                               .withHeader("Connection", "keep-alive"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ChangeJournal journal;
    QVERIFY(journal.open(folder.filePath(QStringLiteral("journal.db"))));
    User::setChangeSink(&journal);
    ApiFixture::resetUser(server);
    g_user.loggedIn = true;
    g_user.email = QStringLiteral("owner@example.test");
    QObject::connect(&server, &ScriptedServer::requestReceived, qApp, &QCoreApplication::quit);

    QList<bool> results;
    for (int i = 0; i < 5; ++i)
        results << g_user.addRecord(12, QStringLiteral("192.0.2.%1").arg(i + 1), QStringLiteral("A"),
                                    QStringLiteral("0"), QStringLiteral("host%1").arg(i));
    User::setChangeSink(nullptr);

    QCOMPARE(results, QList<bool>({ false, false, false, false, false }));
    QVERIFY(g_user.ending);
    const QVector<JournalEntry> entries = journal.entries(JournalFilter());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().kind, QStringLiteral("record.create"));
    QCOMPARE(int(entries.first().outcome), int(ChangeOutcome::InDoubt));
    // Nothing more reaches the service: the only request is the one under way
    // when the program was told to quit (its bytes were all written before the
    // loop went on, so a second one would be there by now).
    const int deadline = 300;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.requests().first().path, QByteArray("/api/record/create/"));
    QCOMPARE(server.requests().first().form().value(QStringLiteral("host")), QStringLiteral("host0"));
}

QTEST_MAIN(TransportQuitTest)
#include "tst_transport_quit.moc"
