// Start-up options and admin commands: refusals of bad usage, a taken port, seeds,
// a reused database and the reply delay.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

namespace {
// Runs the sandbox binary to completion; returns its exit code (-1 when it hung).
int runSandbox(const QStringList &args, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral(ZONARY_SANDBOX_BIN), args);
    // A sandbox that wrongly starts serving would run on, so after 30 seconds it is killed and
    // reaped. A binary that cannot be started also ends here with -1. In both cases output is left
    // untouched.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // The two streams are joined one after the other, standard output first, so the order of lines
    // between them is lost.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // After a crash the exit code means nothing, so it is reported as -1 and matches none of the
    // expected codes.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

// badUsage and portInUse expect the binary to exit by itself and go through runSandbox; the other
// tests need a serving sandbox and use SandboxProcess. Except for adminRefusals, each of those
// starts its own, because the seed, database or options are what it tests.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void badUsage_data();
    void badUsage();
    void portInUse();
    void largeSeed();
    void largeZoneSeed();
    void reusedDatabaseKeepsDataAndRenewsPassword();
    void latencyDelaysReplies();
    void adminRefusals_data();
    void adminRefusals();

private:
    // Started by the first row of adminRefusals and shared by its later rows, which saves a
    // start-up for each row.
    QScopedPointer<SandboxProcess> m_sandbox;
};

void TestCommandLine::badUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList { "--colour", "blue" };
    // badUsage appends --db and a path, so the sandbox sees "--port --db <path>". Whether --db is
    // read as the value or as the next option, no port number is there.
    QTest::newRow("option without value") << QStringList { "--port" };
    // The highest TCP port is 65535.
    QTest::newRow("port out of range") << QStringList { "--port", "70000" };
    QTest::newRow("port not a number") << QStringList { "--port", "http" };
    QTest::newRow("unknown seed") << QStringList { "--seed", "huge" };
    QTest::newRow("large seed without count") << QStringList { "--seed", "large:" };
    QTest::newRow("zone seed without count") << QStringList { "--seed", "records:" };
    QTest::newRow("zone seed with a bad count") << QStringList { "--seed", "records:-3" };
    QTest::newRow("negative latency") << QStringList { "--latency", "-5" };
    // Without either file the TLS port uses the sandbox's own CA; one file alone is a mistake.
    QTest::newRow("TLS certificate without key") << QStringList { "--tls-port", "0", "--tls-cert", "c.pem" };
    QTest::newRow("TLS key without certificate") << QStringList { "--tls-port", "0", "--tls-key", "k.pem" };
    QTest::newRow("negative QR hold") << QStringList { "--qr-hold", "-1" };
    QTest::newRow("unknown command") << QStringList { "make-coffee", "--db", "x.db" };
}

void TestCommandLine::badUsage()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QString output;
    // Exit code 2 stands for a command line that was not accepted, unlike the 1 in portInUse,
    // where the options are fine but starting fails. A sandbox that accepted the options would
    // keep running and come back as -1.
    QCOMPARE(runSandbox(args + QStringList { QStringLiteral("--db"), dir.filePath(QStringLiteral("t.db")) },
                        &output),
             2);
    // It never started serving.
    QVERIFY(!output.contains(
        QRegularExpression(QStringLiteral("^port=\\d"), QRegularExpression::MultilineOption)));
}

void TestCommandLine::portInUse()
{
    QTcpServer holder;
    // Listening without a port number lets the system pick a free one. The holder has to stay in
    // scope until the sandbox has exited, or the port would be free again.
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    QString output;
    QCOMPARE(runSandbox({ QStringLiteral("--db"), dir.filePath(QStringLiteral("t.db")),
                          QStringLiteral("--port"), QString::number(holder.serverPort()),
                          QStringLiteral("--seed"), QStringLiteral("empty") },
                        &output),
             1);
    QVERIFY(output.contains(QLatin1String("cannot listen")));
}

void TestCommandLine::largeSeed()
{
    SandboxProcess sandbox(QStringLiteral("large:230"));
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    SandboxApi api(sandbox.baseUrl());
    QVERIFY(api.login(sandbox.demoEmail(), sandbox.demoPassword()));
    // With 230 domains and 50 on a page, four full pages take 200, so page 5 holds the remaining
    // 30.
    const ApiResult list = api.call(QStringLiteral("/api/domain/list/"),
                                    { { QStringLiteral("page"), QStringLiteral("5") },
                                      { QStringLiteral("pageSize"), QStringLiteral("50") } });
    // The count arrives as a JSON string; toString() would give an empty string for a number.
    QCOMPARE(list.object().value(QStringLiteral("recordCount")).toString(), QStringLiteral("230"));
    QCOMPARE(list.object().value(QStringLiteral("data")).toArray().size(), 30);
    // There is room to add more domains to the large account.
    QCOMPARE(api.call(QStringLiteral("/api/domain/create/"),
                      { { QStringLiteral("domain"), QStringLiteral("one-more.com") } })
                 .code,
             0);
}

void TestCommandLine::largeZoneSeed()
{
    SandboxProcess sandbox(QStringLiteral("records:999"));
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    SandboxApi api(sandbox.baseUrl());
    QVERIFY(api.login(sandbox.demoEmail(), sandbox.demoPassword()));
    const ApiResult domains = api.call(QStringLiteral("/api/domain/list/"), {});
    const QJsonArray list = domains.object().value(QStringLiteral("data")).toArray();
    QCOMPARE(list.size(), 1);
    // Going through QVariant gives the text of the ID whether the reply holds it as a string or as
    // a number.
    const QString domainID = list.at(0).toObject().value(QStringLiteral("domainsID")).toVariant().toString();
    const ApiResult records = api.call(QStringLiteral("/api/record/list/"),
                                       { { QStringLiteral("domainID"), domainID },
                                         { QStringLiteral("page"), QStringLiteral("1") },
                                         { QStringLiteral("pageSize"), QStringLiteral("999") } });
    // Checked before the rows, so that a refused page size shows up as its code and not as a wrong
    // row count.
    QCOMPARE(records.code, 0);
    const QJsonArray rows = records.object().value(QStringLiteral("data")).toArray();
    QCOMPARE(rows.size(), 999);
    // Every record is its own host, so none of them collides with another.
    QSet<QString> hosts;
    for (const QJsonValue &row : rows)
        hosts.insert(row.toObject().value(QStringLiteral("record")).toString());
    // The set drops duplicates, so it reaches 999 only if all 999 names differ.
    QCOMPARE(hosts.size(), 999);
}

void TestCommandLine::reusedDatabaseKeepsDataAndRenewsPassword()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("kept.db"));
    QString firstPassword;
    {
        // The inner scope destroys the first sandbox before the second one opens the same database
        // file.
        SandboxProcess first;
        first.useDatabase(db);
        QVERIFY(first.start());
        firstPassword = first.demoPassword();
        // This account exists only in the database file, not in the demo data, so signing in to it
        // later proves that the file's content was kept.
        QCOMPARE(first.admin({ QStringLiteral("create-account"), QStringLiteral("--email"),
                               QStringLiteral("kept@zonary.test"), QStringLiteral("--password"),
                               QStringLiteral("kept-pw") }),
                 0);
    }
    SandboxProcess second;
    second.useDatabase(db);
    QVERIFY(second.start());
    // Each start gives the demo account a new password, even when the account is already in the
    // database; the old one is then refused with 1001 like any wrong password.
    QVERIFY(second.demoPassword() != firstPassword);
    SandboxApi api(second.baseUrl());
    ApiResult result;
    QVERIFY(!api.login(second.demoEmail(), firstPassword, &result));
    QCOMPARE(result.code, 1001);
    QVERIFY(api.login(QStringLiteral("kept@zonary.test"), QStringLiteral("kept-pw")));
    // This sign-in has to come last: it replaces the key pair of the kept account, so the list
    // below is the demo account's.
    QVERIFY(api.login(second.demoEmail(), second.demoPassword()));
    // The demo data was not added a second time.
    const ApiResult list = api.call(QStringLiteral("/api/domain/list/"));
    // The demo seed has 120 domains; seeding again on the second start would change this number.
    QCOMPARE(list.object().value(QStringLiteral("recordCount")).toString(), QStringLiteral("120"));
}

void TestCommandLine::latencyDelaysReplies()
{
    SandboxProcess sandbox(QStringLiteral("empty"), { QStringLiteral("--latency"), QStringLiteral("400") });
    QVERIFY(sandbox.start());
    SandboxApi api(sandbox.baseUrl());
    QElapsedTimer clock;
    clock.start();
    ApiResult result;
    // The account does not exist, as the seed is empty. A refusal is enough here, since the delay
    // applies to it as well.
    QVERIFY(!api.login(QStringLiteral("nobody@zonary.test"), QStringLiteral("whatever"), &result));
    QCOMPARE(result.code, 1001);
    // Only the lower bound is tested; how much longer a reply takes depends on the machine.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    // Restarted so that the page request is timed alone and cannot profit from the 400 ms already
    // spent on the sign-in.
    clock.restart();
    QCOMPARE(api.get(QStringLiteral("/member/login")).status, 200);
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
}

// An option value that cannot be read, or a missing argument, is expected to give 2; a command
// that is understood but refused gives 1. A missing --cpuid for approve-device counts among the
// latter.
void TestCommandLine::adminRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("account exists") << QStringList { "create-account", "--email", "demo@zonary.test",
                                                     "--password", "abcdef1" }
                                    << 1;
    QTest::newRow("short password") << QStringList { "create-account", "--email", "x@zonary.test",
                                                     "--password", "abc" }
                                    << 1;
    QTest::newRow("bad switch") << QStringList {
        "create-account", "--email", "y@zonary.test", "--password", "abcdef1", "--api-access", "maybe"
    } << 2;
    QTest::newRow("bad limit") << QStringList {
        "create-account", "--email", "y@zonary.test", "--password", "abcdef1", "--domain-limit", "many"
    } << 2;
    // The switch value is a plain argument after the options, not an option of its own.
    QTest::newRow("unknown account") << QStringList { "api-access", "--email", "ghost@zonary.test", "off" }
                                     << 1;
    QTest::newRow("switch without value")
        << QStringList { "require-device-approval", "--email", "demo@zonary.test" } << 2;
    QTest::newRow("device without id")
        << QStringList { "approve-device", "--email", "demo@zonary.test" } << 1;
    QTest::newRow("message without title")
        << QStringList { "add-message", "--email", "demo@zonary.test" } << 2;
    QTest::newRow("code for unknown account")
        << QStringList { "mint-wx-code", "--email", "ghost@zonary.test" } << 1;
}

void TestCommandLine::adminRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    // Only the first row finds the pointer empty. All rows therefore act on the same database, so
    // a row must not depend on an account that an earlier row was refused.
    if (!m_sandbox) {
        m_sandbox.reset(new SandboxProcess);
        QVERIFY(m_sandbox->start());
    }
    SandboxProcess &sandbox = *m_sandbox;
    QCOMPARE(sandbox.admin(args), exitCode);
    // A refused creation leaves no account behind.
    if (args.first() == QLatin1String("create-account") && exitCode != 0
        && args.at(2) != QLatin1String("demo@zonary.test")) {
        // The rows for create-account keep the order --email, address, --password, password, which
        // puts the address at index 2 and the password at index 4. The demo account is left out
        // above because it existed before the command.
        SandboxApi api(sandbox.baseUrl());
        ApiResult result;
        QVERIFY(!api.login(args.at(2), args.at(4), &result));
        QCOMPARE(result.code, 1001);
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
