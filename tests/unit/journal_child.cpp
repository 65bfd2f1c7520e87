// A client that makes a run of record creations with the change journal on,
// for the test that kills it in the middle of the run:
//   journal_child API-BASE EMAIL PASSWORD JOURNAL DOMAIN-ID COUNT HOST-PREFIX
// It prints "run <ID>" once signed in, then "done <i>" after each creation.
#include "ChangeJournal.h"
#include "User.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr,
                     "usage: journal_child API-BASE EMAIL PASSWORD JOURNAL DOMAIN-ID COUNT HOST-PREFIX\n");
        return 2;
    }
    User::setBoxHandler(
        [](const QString &, const QString &, int, const QString &, const QString &) { return 1; });
    g_user.apiBaseUrl = args.at(1);
    g_user.siteBaseUrl = args.at(1);
    ChangeJournal journal;
    if (!journal.open(args.at(4))) {
        std::fprintf(stderr, "journal: %s\n", qPrintable(journal.error()));
        return 1;
    }
    User::setChangeSink(&journal);
    if (!g_user.login(args.at(2), args.at(3))) {
        std::fprintf(stderr, "sign-in: %s\n", qPrintable(g_user.lastError));
        return 1;
    }
    const int domainID = args.at(5).toInt();
    const int count = args.at(6).toInt();
    const ChangeRun run;
    std::printf("run %s\n", qPrintable(run.id()));
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        g_user.addRecord(domainID, QStringLiteral("192.0.2.%1").arg(i % 250 + 1), QStringLiteral("A"),
                         QStringLiteral("0"), args.at(7) + QString::number(i));
        std::printf("done %d\n", i);
        std::fflush(stdout);
    }
    User::setChangeSink(nullptr);
    return 0;
}
