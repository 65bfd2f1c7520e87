// The change journal against the sandbox: every kind of change is written
// before it is sent and gets the outcome the service gave; changes whose
// answer was lost stay in doubt until a read of the service's state settles
// them truthfully, also after the client was killed in the middle of a run.
#include "ChangeJournal.h"
#include "FaultRelay.h"
#include "JournalExport.h"
#include "JournalUndo.h"
#include "SandboxProcess.h"
#include "SimulatedTime.h"
#include "User.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <functional>
#include <optional>

namespace {

using Fault = FaultRelay::Fault;

// Used for failure messages, and in readOvertakingTheChange() for the comparison itself, so that a
// failing QCOMPARE prints words instead of numbers.
QString outcomeName(ChangeOutcome outcome)
{
    switch (outcome) {
    case ChangeOutcome::InDoubt:
        return QStringLiteral("in doubt");
    case ChangeOutcome::Applied:
        return QStringLiteral("applied");
    case ChangeOutcome::Refused:
        return QStringLiteral("refused");
    case ChangeOutcome::NotApplied:
        return QStringLiteral("not applied");
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class JournalTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyKindOfChange();
    void answerLostThenSettled_data();
    void answerLostThenSettled();
    void readOvertakingTheChange_data();
    void readOvertakingTheChange();
    void lossyBatchRun();
    void killedInTheMiddleOfARun();
    void filters();
    void undoOneChange_data();
    void undoOneChange();
    void undoABatchRun();
    void undoRefusesARecordChangedSince();
    void restoreDeletedRecords();
    void exportAndRetention();

private:
    Domain *domain();
    // The newest entries, newest first.
    QVector<JournalEntry> newest(int count) const;
    QList<Record> recordsAtService();
    // The records at the service as comparable lines (host, type, value, line,
    // TTL, MX, paused), sorted; IDs left out.
    QStringList recordSet();
    // A line of the test domain's plan other than the default one.
    int otherLine();
    // Changes the record at the service past the journal (someone else).
    bool changeBehindTheJournal(int recordID, const QString &value);
    bool callThroughRelay(const std::function<bool()> &call, bool stall);

    // Members are destroyed in reverse order: the journal goes before the directory that holds its
    // file, and the relay before the sandbox it forwards to.
    SandboxProcess sandbox;
    std::unique_ptr<FaultRelay> relay;
    QTemporaryDir dir;
    ChangeJournal journal;
    int domainID = 0;
    // Counts up through all tests and never starts over. The sandbox keeps its data for the whole
    // run, so a host or domain name built from it cannot collide with one an earlier test or row
    // left behind.
    int serial = 0;
};

void JournalTest::initTestCase()
{
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    relay = std::make_unique<FaultRelay>(sandbox.port());
    // Answers each box at once with 1, so no call waits for a user.
    User::setBoxHandler(
        [](const QString &, const QString &, int, const QString &, const QString &) { return 1; });
    // The tests talk to the sandbox directly by default. Those that need faults switch to the
    // relay for the change under test and back again before they read the result.
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    QVERIFY2(g_user.login(sandbox.demoEmail(), sandbox.demoPassword()), qPrintable(g_user.lastError));
    QVERIFY(g_user.getDomain() > 0);
    QVERIFY(g_user.getGroup() > 0);
    // The account's first domain is the one most tests work on. filters() also uses the second, so
    // the demo account must have at least two.
    domainID = g_user.domainList.first().domainsID;
    QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.db"))));
    // In Qt's permission flags the mask 0x0077 covers the group and everybody else, so the file
    // may be open to its owner alone.
    QCOMPARE(QFile::permissions(journal.path()) & 0x0077, QFileDevice::Permissions());
}

void JournalTest::init()
{
    // Runs before each test and each data row. A failed check returns from the test at once and
    // skips its own tidying up, so plan, address and sink are set again here.
    relay->setPlan({});
    g_user.apiBaseUrl = sandbox.baseUrl();
    User::setChangeSink(&journal);
}

void JournalTest::cleanup()
{
    // The sink is a bare pointer to a member of this object. Clearing it after each test also
    // means that it does not outlive the journal at the end.
    User::setChangeSink(nullptr);
}

Domain *JournalTest::domain()
{
    // Looked up by ID on each call, so that no test holds a pointer across a load that may rebuild
    // the domain list.
    return EntityRef::toDomain(domainID).domain();
}

QVector<JournalEntry> JournalTest::newest(int count) const
{
    // The journal lists its newest entries first, so the front of the list is what is wanted;
    // mid() gives fewer when there are fewer.
    return journal.entries(JournalFilter()).mid(0, count);
}

QList<Record> JournalTest::recordsAtService()
{
    // Read past the journal and the relay.
    ChangeSink *sink = User::changeSink();
    // A load with the journal attached settles entries in doubt. Looking at the service must not
    // change what the test is about to check, so the journal is detached for the read.
    User::setChangeSink(nullptr);
    const QString through = g_user.apiBaseUrl;
    g_user.apiBaseUrl = sandbox.baseUrl();
    QList<Record> records;
    // Loads through a copy, to leave the client's own domain as the test has it.
    Domain copy = *domain();
    const bool ok = g_user.getAllRecords(&copy, records);
    // Address and sink are put back before the result is looked at, so a failed read leaves
    // nothing switched. It then returns an empty list, which looks the same as a domain without
    // records.
    g_user.apiBaseUrl = through;
    User::setChangeSink(sink);
    return ok ? records : QList<Record>();
}

// Makes a call whose answer may be held back. Without a stall it just calls. With one it runs the
// call under simulated time and jumps the clock once the service has answered the relay, so the
// client's wait ends without the real seconds passing.
bool JournalTest::callThroughRelay(const std::function<bool()> &call, bool stall)
{
    if (!stall)
        return call();
    SimulatedTime time;
    // The index that the call's first exchange will get, since exchanges are numbered from 0 in
    // the order they are made.
    const int before = relay->exchanges().size();
    QTimer kick;
    // The call below blocks here but runs the event loop while it waits, so this timer gets its
    // turn from inside the call. It looks every 10 ms of real time whether the clock may jump.
    connect(&kick, &QTimer::timeout, this, [&] {
        // Once the service has carried the change out and answered (the relay
        // holds the answer back): a read after the call then sees what it did.
        if (relay->exchanges().size() <= before || !relay->exchanges().at(before).answered
            || Clock::pendingTimers() == 0)
            return;
        // Stopped first, so that the clock is moved once and not again while the call is
        // finishing.
        kick.stop();
        Clock::advance(8001);
    });
    kick.start(10);
    return call();
}

// Runs one change after another and checks the entry each leaves. The order matters: the record
// made first is later modified, paused, started and deleted, and the domain is locked before the
// pause that must be refused. The IDs found by one step are captured by reference and used by the
// next ones.
void JournalTest::everyKindOfChange()
{
    const QString host = QStringLiteral("jk%1").arg(++serial);
    const QString domainName = QStringLiteral("journal-kinds-%1.com").arg(serial);
    int recordID = 0;
    int otherID = 0;
    int newDomainID = 0;
    int groupID = 0;
    const QString groupName = QStringLiteral("日志组%1").arg(serial);

    // One change with its expected entry. `call` has to return true exactly when `expected` is
    // Applied; the loop at the end compares the two.
    struct Step
    {
        const char *kind;
        std::function<bool()> call;
        ChangeOutcome expected;
        // Checks of the entry written; empty when the call itself says enough.
        std::function<QString(const JournalEntry &)> check;
    };
    // Returns an empty string for equal values and a sentence otherwise, so several checks can be
    // joined with + and any text left over is a problem. JSON values also compare by type: a TTL
    // kept as the text "900" would not equal the number 900.
    const auto same = [](const QString &what, const QJsonValue &got, const QJsonValue &wanted) {
        return got == wanted ? QString()
                             : QStringLiteral("%1 is %2, not %3")
                                   .arg(what, got.toVariant().toString(), wanted.toVariant().toString());
    };
    const QList<Step> steps {
        { "record.create",
          [&] {
              Record made;
              const bool ok = g_user.addRecord(domain(), QStringLiteral("192.0.2.10"), QStringLiteral("A"),
                                               QStringLiteral("0"), host, QStringLiteral("900"),
                                               QStringLiteral("10"), &made);
              recordID = made.recordID;
              // The load brings the new record into the client's own list before the next steps
              // change it.
              return ok && g_user.getRecord(domain()) > 0;
          },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              // A creation has no state before it, so `before` must be empty, and the ID the
              // service gave must be in the entry. The TTL went in as text and is expected back as
              // a number.
              return e.newID != recordID ? QStringLiteral("new ID %1, not %2").arg(e.newID).arg(recordID)
                                         : same("ttl", e.after.value("ttl"), 900)
                      + same("host", e.after.value("host"), host) + same("before", e.before.isEmpty(), true);
          } },
        { "record.create",
          [&] {
              // Not a valid value for an A record, so the service itself refuses it. Nothing is in
              // doubt then, and the entry has to say why.
              return g_user.addRecord(domain(), QStringLiteral("not an address"), QStringLiteral("A"),
                                      QStringLiteral("0"), host + QStringLiteral("x"));
          },
          ChangeOutcome::Refused,
          [&](const JournalEntry &e) {
              return e.code == 0 || e.message.isEmpty() ? QStringLiteral("no code or message") : QString();
          } },
        { "record.modify",
          [&] {
              return g_user.editRecord(domain(), recordID, host, QStringLiteral("A"),
                                       QStringLiteral("192.0.2.11"), QStringLiteral("1200"));
          },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              // Both sides of the change are checked, since undoing needs the old values. The line
              // is kept by its name, although the record was created with the line number 0.
              return same("value before", e.before.value("value"), "192.0.2.10")
                  + same("value after", e.after.value("value"), "192.0.2.11")
                  + same("ttl after", e.after.value("ttl"), 1200)
                  + same("line", e.before.value("line"), "默认") + same("record", e.recordID, recordID);
          } },
        { "record.pause", [&] { return g_user.pauseRecord(domain(), recordID); }, ChangeOutcome::Applied,
          [&](const JournalEntry &e) { return same("state after", e.after.value("state"), 1); } },
        { "record.start",
          [&] { return g_user.startRecord(domain(), recordID); },
          ChangeOutcome::Applied,
          {} },
        { "record.delete",
          [&] { return g_user.getRecord(domain()) > 0 && g_user.delRecord(domain(), recordID); },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              return same("value before", e.before.value("value"), "192.0.2.11")
                  + same("ttl before", e.before.value("ttl"), 1200)
                  + same("type", e.before.value("type"), "A");
          } },
        { "record.create",
          [&] {
              Record made;
              const bool ok = g_user.addRecord(domain(), QStringLiteral("192.0.2.12"), QStringLiteral("A"),
                                               QStringLiteral("0"), host + QStringLiteral("b"),
                                               QStringLiteral("600"), QStringLiteral("10"), &made);
              otherID = made.recordID;
              return ok;
          },
          ChangeOutcome::Applied,
          {} },
        // Two records deleted in one call: one is not there.
        { "record.delete",
          [&] {
              // The call itself succeeds and reports the missing record in `errors`, so the step
              // asks for both and comes out false, as a refusal should.
              QStringList errors;
              QStringList messages;
              return g_user.delRecordS(domain(), QStringLiteral("%1,%2").arg(otherID).arg(otherID + 100000),
                                       errors, messages)
                  && errors.isEmpty();
          },
          ChangeOutcome::Refused,
          [&](const JournalEntry &e) {
              // One call has written two entries, one for each record. The newest is the refused
              // one that the loop passes in; the deletion that worked is the entry before it.
              const JournalEntry first = newest(2).at(1);
              return same("record", e.recordID, otherID + 100000)
                  + same("other record", first.recordID, otherID)
                  + same("other outcome", int(first.outcome), int(ChangeOutcome::Applied));
          } },
        { "domain.add",
          [&] {
              // Adding a domain does not hand back its ID here. The list is loaded again and
              // searched by name, and the later steps need the ID found.
              const bool ok = g_user.addDomain(domainName);
              g_user.getDomain();
              if (const Domain *dm = g_user.domain2ptr(domainName))
                  newDomainID = dm->domainsID;
              return ok && newDomainID != 0;
          },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) { return same("new ID", e.newID, newDomainID); } },
        { "domain.lock", [&] { return g_user.lockDomain(domainName); }, ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              // The domain was locked by name, yet the entry has its ID. The lock stays on for the
              // next step, where it makes the pause fail; after the unlock the pause goes through,
              // this time given by ID and journaled with the name.
              return same("domain ID", e.domainID, newDomainID) + same("lock", e.after.value("userLock"), 1);
          } },
        { "domain.pause", [&] { return g_user.pauseDomain(domainName); }, ChangeOutcome::Refused, {} },
        { "domain.unlock", [&] { return g_user.unlockDomain(domainName); }, ChangeOutcome::Applied, {} },
        { "domain.pause", [&] { return g_user.pauseDomain(QString::number(newDomainID)); },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) { return same("domain", e.domain, domainName); } },
        { "domain.start", [&] { return g_user.startDomain(domainName); }, ChangeOutcome::Applied, {} },
        { "group.create", [&] { return g_user.addGroup(groupName, 9) && g_user.getGroup() > 0; },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              // This check also finds the group's ID for the steps after it. Without it the
              // rename, the move and the deletion of the group would look for ID 0.
              for (const Group &g : g_user.groupList)
                  if (g.groupName == groupName)
                      groupID = g.groupID;
              return same("group ID", e.newID, groupID);
          } },
        { "group.rename",
          [&] {
              // The pointer is fetched anew from the ID for each step, as the group list may have
              // been loaded in between. An unknown ID gives null and fails the step.
              Group *g = EntityRef::toGroup(groupID).group();
              return g && g_user.editGroup(g, groupName + QStringLiteral("新"), 9);
          },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) {
              return same("before", e.before.value("groupName"), groupName)
                  + same("after", e.after.value("groupName"), groupName + QStringLiteral("新"));
          } },
        { "domain.move",
          [&] {
              // The domain is moved into the group while the group still exists, which is why this
              // step comes before the group's deletion.
              Domain *dm = g_user.domain2ptr(domainName);
              return dm && g_user.editDMGroup(dm, groupID);
          },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) { return same("group", e.after.value("groupID"), groupID); } },
        { "group.delete",
          [&] {
              Group *g = EntityRef::toGroup(groupID).group();
              return g && g_user.delGroup(g);
          },
          ChangeOutcome::Applied,
          {} },
        { "domain.delete", [&] { return g_user.delDomain(QString::number(newDomainID)); },
          ChangeOutcome::Applied,
          [&](const JournalEntry &e) { return same("domain", e.domain, domainName); } },
        { "domain.delete",
          [&] {
              // The domain was deleted one step earlier. As with the two records, the failure is
              // reported in `errors` while the call returns normally.
              QStringList errors;
              return g_user.delDomainS(QString::number(newDomainID), errors) && errors.isEmpty();
          },
          ChangeOutcome::Refused,
          {} },
    };
    for (const Step &step : steps) {
        // Counted before the call so that the entry examined below is sure to come from this step
        // and not from the one before.
        const qint64 before = journal.count();
        const bool ok = step.call();
        QVERIFY2(ok == (step.expected == ChangeOutcome::Applied), step.kind);
        QVERIFY2(journal.count() > before, step.kind);
        // For the step that writes two entries this is the later one; its check looks up the other
        // itself.
        const JournalEntry entry = newest(1).first();
        QCOMPARE(entry.kind, QString::fromLatin1(step.kind));
        QVERIFY2(entry.outcome == step.expected,
                 qPrintable(QStringLiteral("%1: %2, not %3: %4")
                                .arg(step.kind, outcomeName(entry.outcome), outcomeName(step.expected),
                                     entry.message)));
        QCOMPARE(entry.account, sandbox.demoEmail());
        QVERIFY(entry.at > 0);
        // Steps with {} have an empty function here, and calling that would throw.
        if (step.check) {
            const QString problem = step.check(entry);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(step.kind, problem)));
        }
    }
}

void JournalTest::answerLostThenSettled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Fault>("fault");
    // Six kinds with four faults each make 24 rows. Each fault loses the answer at another point:
    // before the request is passed on, after it, in the middle of the answer, or by an answer that
    // does not come in time.
    for (const char *kind : { "record.create", "record.modify", "record.delete", "record.pause", "domain.add",
                              "domain.pause" }) {
        for (Fault fault :
             { Fault::CutBeforeRequest, Fault::CutAfterRequest, Fault::CutMidAnswer, Fault::Stall })
            QTest::addRow("%s, %s", kind, qPrintable(FaultRelay::faultName(fault)))
                << QString::fromLatin1(kind) << fault;
    }
}

void JournalTest::answerLostThenSettled()
{
    QFETCH(QString, kind);
    QFETCH(Fault, fault);
    const QString tag = QStringLiteral("js%1").arg(++serial);
    const QString domainName = QStringLiteral("journal-settle-%1.com").arg(serial);
    int recordID = 0;
    // Modifying, deleting and pausing need a record to act on. It is made straight at the sandbox,
    // before the relay comes in, so the fault can hit nothing but the change under test.
    if (kind.startsWith(QLatin1String("record.")) && kind != QLatin1String("record.create")) {
        Record made;
        QVERIFY(g_user.addRecord(domain(), QStringLiteral("192.0.2.1"), QStringLiteral("A"),
                                 QStringLiteral("0"), tag, QStringLiteral("600"), QStringLiteral("10"),
                                 &made));
        recordID = made.recordID;
        QVERIFY(g_user.getRecord(domain()) > 0);
    }
    if (kind == QLatin1String("domain.pause")) {
        QVERIFY(g_user.addDomain(domainName));
        QVERIFY(g_user.getDomain() > 0);
    }

    // The call itself goes through the relay, which breaks its exchange; a first
    // read puts a kept connection in place.
    g_user.apiBaseUrl = relay->baseUrl();
    g_user.getGroup();
    // The index of the next exchange, which is the change's own. The plan breaks this one and lets
    // later ones pass.
    const int first = relay->exchanges().size();
    relay->setPlan(
        [first, fault](int index, const QByteArray &) { return index == first ? fault : Fault::None; });
    // Time stands still from the change on (the stalled call moves it itself),
    // so that the load right after it is sent right after it however slow the
    // machine is.
    std::optional<SimulatedTime> time;
    // callThroughRelay() sets up its own simulated time for the stalled call, so there is none
    // here in that case; the optional lets the object exist or not within the same scope.
    if (fault != Fault::Stall)
        time.emplace();
    const bool ok = callThroughRelay(
        [&] {
            if (kind == QLatin1String("record.create"))
                return g_user.addRecord(domainID, QStringLiteral("192.0.2.7"), QStringLiteral("A"),
                                        QStringLiteral("0"), tag);
            if (kind == QLatin1String("record.modify"))
                return g_user.editRecord(domain(), recordID, tag, QStringLiteral("A"),
                                         QStringLiteral("192.0.2.8"));
            if (kind == QLatin1String("record.delete"))
                return g_user.delRecord(domain(), recordID);
            if (kind == QLatin1String("record.pause"))
                return g_user.pauseRecord(domain(), recordID);
            if (kind == QLatin1String("domain.add"))
                return g_user.addDomain(domainName);
            return g_user.pauseDomain(domainName);
        },
        fault == Fault::Stall);
    // Back to a working connection before the checks: the loads below have to show what the
    // service holds, undisturbed.
    relay->setPlan({});
    g_user.apiBaseUrl = sandbox.baseUrl();
    QVERIFY(!ok);
    // The client cannot know whether its request arrived. It must report doubt also for
    // CutBeforeRequest, where the relay passed nothing on.
    QVERIFY(g_user.lastInDoubt);
    // What really happened, taken from the relay and not from the client. The rest of the test
    // holds the journal to this.
    const bool reached = relay->exchanges().value(first).forwarded;

    JournalEntry entry = newest(1).first();
    QCOMPARE(entry.kind, kind);
    QVERIFY2(entry.outcome == ChangeOutcome::InDoubt, qPrintable(outcomeName(entry.outcome)));

    // The next load of the domain's records (or of the domain list) settles it
    // by what the service holds: at once when it shows the change made, and
    // when it does not, only once a read is sent long enough after the change
    // (the stalled call waited that long for its answer).
    const auto load = [&] {
        // An empty record list is a valid answer to a load, hence >= 0. The account has domains in
        // any case, so for the list 0 would be a failure.
        if (kind.startsWith(QLatin1String("record.")))
            return g_user.getRecord(domain()) >= 0;
        return g_user.getDomain() > 0;
    };
    QVERIFY(load());
    entry = journal.entry(entry.id);
    // The request never arrived and no time has passed, so the first load may not conclude
    // anything: for all the client knows the change is still on its way. After the jump of
    // settleAfterMs the same answer from the service is proof.
    if (!reached && fault != Fault::Stall) {
        QVERIFY2(entry.outcome == ChangeOutcome::InDoubt, qPrintable(outcomeName(entry.outcome)));
        SimulatedTime::advance(ChangeJournal::settleAfterMs);
        QVERIFY(load());
        entry = journal.entry(entry.id);
    }
    // Doubt has to end in one of two ways, and the relay's record decides which. A change that was
    // carried out must not be called unapplied, because the user might then make it twice.
    const ChangeOutcome truth = reached ? ChangeOutcome::Applied : ChangeOutcome::NotApplied;
    QVERIFY2(entry.outcome == truth,
             qPrintable(QStringLiteral("%1 after the load, the service says %2")
                            .arg(outcomeName(entry.outcome), outcomeName(truth))));
    QVERIFY(entry.settledAt > 0);
    // The answer with the new record's ID was lost, so the journal has to find the ID from the
    // loaded records. Comparing ID and host together shows that it picked the right one.
    if (kind == QLatin1String("record.create") && reached) {
        bool found = false;
        for (const Record &record : domain()->records)
            found = found || (record.recordID == entry.newID && record.record == tag);
        QVERIFY2(found, "the settled creation names another record");
    }
}

void JournalTest::readOvertakingTheChange_data()
{
    QTest::addColumn<QString>("kind");
    // Whether the change's request reaches the service in the end.
    QTest::addColumn<bool>("delivered");
    // Four kinds, each with the held request delivered or dropped: eight rows.
    for (const char *kind : { "record.create", "record.delete", "record.pause", "domain.add" }) {
        QTest::addRow("%s, carried out later", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, never carried out", kind) << QString::fromLatin1(kind) << false;
    }
}

void JournalTest::readOvertakingTheChange()
{
    // The change's connection is cut and its request held up on the way, so
    // that the load right after the lost answer reaches the service first and
    // sees the state before the change. That load settles nothing as not
    // applied; a load once the change was carried out settles it as applied,
    // and one sent settleAfterMs after the change, as not applied.
    QFETCH(QString, kind);
    QFETCH(bool, delivered);
    // Time stands still for the whole row except where the test moves it. That makes the step of a
    // single millisecond further down exact, however slow the machine is.
    const SimulatedTime time;
    const QString tag = QStringLiteral("jo%1").arg(++serial);
    const QString domainName = QStringLiteral("journal-overtaken-%1.com").arg(serial);
    int recordID = 0;
    if (kind != QLatin1String("record.create") && kind != QLatin1String("domain.add")) {
        Record made;
        QVERIFY(g_user.addRecord(domain(), QStringLiteral("192.0.2.1"), QStringLiteral("A"),
                                 QStringLiteral("0"), tag, QStringLiteral("600"), QStringLiteral("10"),
                                 &made));
        recordID = made.recordID;
        QVERIFY(g_user.getRecord(domain()) > 0);
    }
    g_user.apiBaseUrl = relay->baseUrl();
    g_user.getGroup();
    const int first = relay->exchanges().size();
    // CutAndHold breaks the client's connection and keeps the request at the relay until
    // deliverHeld() is called, so the test decides which of the two reaches the service first.
    relay->setPlan(
        [first](int index, const QByteArray &) { return index == first ? Fault::CutAndHold : Fault::None; });
    bool ok = true;
    if (kind == QLatin1String("record.create"))
        ok = g_user.addRecord(domainID, QStringLiteral("192.0.2.9"), QStringLiteral("A"), QStringLiteral("0"),
                              tag);
    else if (kind == QLatin1String("record.delete"))
        ok = g_user.delRecord(domain(), recordID);
    else if (kind == QLatin1String("record.pause"))
        ok = g_user.pauseRecord(domain(), recordID);
    else
        ok = g_user.addDomain(domainName);
    relay->setPlan({});
    g_user.apiBaseUrl = sandbox.baseUrl();
    QVERIFY(!ok);
    QVERIFY(g_user.lastInDoubt);
    // Confirms the starting point: the service has not seen the change yet.
    QVERIFY(!relay->exchanges().at(first).forwarded);
    // The ID is kept and the entry read again at each look, as its outcome is what changes.
    const qint64 id = journal.lastEntryID();
    QVERIFY2(journal.entry(id).outcome == ChangeOutcome::InDoubt,
             qPrintable(outcomeName(journal.entry(id).outcome)));

    const auto load = [&] {
        if (kind.startsWith(QLatin1String("record.")))
            return g_user.getRecord(domain()) >= 0;
        return g_user.getDomain() > 0;
    };
    const auto outcome = [&] { return outcomeName(journal.entry(id).outcome); };
    // Overtaken: the service shows the state before the change.
    QVERIFY(load());
    QCOMPARE(outcome(), outcomeName(ChangeOutcome::InDoubt));
    if (delivered) {
        // The held request now goes on to the service. The test waits for the service's answer,
        // since a load sent earlier might still see the old state.
        relay->deliverHeld();
        QTRY_VERIFY_WITH_TIMEOUT(relay->exchanges().at(first).answered, 20000);
        // No time has passed, yet this load settles the entry: seeing the change made is enough at
        // once, whereas its absence proves something only after the wait.
        QVERIFY(load());
        QCOMPARE(outcome(), outcomeName(ChangeOutcome::Applied));
        if (kind == QLatin1String("record.create")) {
            bool found = false;
            for (const Record &record : domain()->records)
                found = found || (record.recordID == journal.entry(id).newID && record.record == tag);
            QVERIFY2(found, "the settled creation names another record");
        }
        return;
    }
    // Sent 1 ms too soon, then just late enough.
    SimulatedTime::advance(ChangeJournal::settleAfterMs - 1);
    // The limit is tested from both sides. At settleAfterMs - 1 the load leaves the entry in
    // doubt; one millisecond later the same load settles it, so a wait of exactly settleAfterMs
    // counts as long enough.
    QVERIFY(load());
    QCOMPARE(outcome(), outcomeName(ChangeOutcome::InDoubt));
    SimulatedTime::advance(1);
    QVERIFY(load());
    QCOMPARE(outcome(), outcomeName(ChangeOutcome::NotApplied));
    QVERIFY(journal.entry(id).settledAt > 0);
}

void JournalTest::lossyBatchRun()
{
    // 200 creations in one run while the relay breaks 5% of the exchanges at
    // random points: no entry says applied for a record the service does not
    // have, and after one read every entry says what the service holds.
    g_user.apiBaseUrl = relay->baseUrl();
    relay->setRandomFaults(20261218, 0.05);
    QString runID;
    {
        // Changes made while this object lives carry its run ID. The block ends its life, and the
        // check after the block makes sure that later changes do not join the run.
        const ChangeRun run;
        runID = run.id();
        // The results are ignored on purpose, as some of these calls have to fail. Each host name
        // is unique and serves below to match entries with records, while the addresses repeat
        // after 250.
        for (int i = 0; i < 200; ++i)
            g_user.addRecord(domainID, QStringLiteral("203.0.113.%1").arg(i % 250 + 1), QStringLiteral("A"),
                             QStringLiteral("0"), QStringLiteral("lossy%1").arg(i));
    }
    QVERIFY(g_user.runID.isEmpty());
    relay->setPlan({});
    g_user.apiBaseUrl = sandbox.baseUrl();

    // Host and ID of what the run left at the service. recordsAtService() reads with the journal
    // detached, so the entries are still as the run wrote them.
    QHash<QString, int> atService;
    for (const Record &record : recordsAtService())
        if (record.record.startsWith(QStringLiteral("lossy")))
            atService.insert(record.record, record.recordID);
    const QVector<JournalEntry> entries = journal.run(runID);
    // One entry for each attempt, including those that failed.
    QCOMPARE(entries.size(), 200);
    int inDoubt = 0;
    for (const JournalEntry &entry : entries) {
        const QString host = entry.after.value("host").toString();
        QCOMPARE(entry.runID, runID);
        // Without a settling read the journal may say that it does not know, but it may not be
        // wrong. Applied needs the record and its right ID, refused or not applied needs the
        // record's absence, and entries in doubt are merely counted.
        if (entry.outcome == ChangeOutcome::Applied) {
            QVERIFY2(atService.contains(host), qPrintable(host + " applied but missing"));
            QCOMPARE(entry.newID, atService.value(host));
        } else if (entry.outcome == ChangeOutcome::InDoubt) {
            ++inDoubt;
        } else {
            QVERIFY2(!atService.contains(host), qPrintable(host + " not applied but there"));
        }
    }
    // Guards the test itself: with no entry in doubt the read below would have nothing to settle,
    // and the test would pass without showing anything.
    QVERIFY2(inDoubt > 0, "the relay broke no exchange after its request left");

    // Read long enough after the run that no change can be under way still.
    const SimulatedTime time;
    SimulatedTime::advance(ChangeJournal::settleAfterMs);
    QList<Record> all;
    // This read does go through the journal and thereby settles the entries. It asks for all of
    // the domain's records, since a record on a page that was not read would look like one never
    // made.
    QVERIFY(g_user.getAllRecords(domain(), all));
    for (const JournalEntry &entry : journal.run(runID)) {
        const QString host = entry.after.value("host").toString();
        QVERIFY2(entry.outcome != ChangeOutcome::InDoubt, qPrintable(host + " still in doubt"));
        // Holds in both directions: each applied entry has its record, and each of the others has
        // none.
        QCOMPARE(entry.outcome == ChangeOutcome::Applied, atService.contains(host));
    }
    qInfo("%d of 200 creations were in doubt until the read", inDoubt);
}

void JournalTest::killedInTheMiddleOfARun()
{
    // A client of its own makes 10 creations through the relay and is killed
    // with SIGKILL while the service holds the seventh answer back; the fourth
    // never reached the service. Both stay in doubt in the journal it left, the
    // next client's load settles them.
    QTemporaryDir childDir;
    const QString path = childDir.filePath(QStringLiteral("journal.db"));
    const QString prefix = QStringLiteral("killed%1-").arg(++serial);
    // As bytes, to compare with the paths the relay reports. The client's other requests, such as
    // its sign-in, must pass without being counted.
    const QByteArray addPath = g_user.endpoints.addRecord.toLatin1();
    int creations = 0;
    // Counts creations as they reach the relay: the fourth is cut before it is passed on, the
    // seventh gets its answer held back. The lambda refers to the local `creations`, so the plan
    // is replaced before this function ends.
    relay->setPlan([&](int, const QByteArray &requestPath) {
        if (requestPath != addPath)
            return Fault::None;
        ++creations;
        return creations == 4 ? Fault::CutBeforeRequest : creations == 7 ? Fault::Stall : Fault::None;
    });
    QProcess child;
    // The child's error output goes to the test's own; its standard output stays readable here,
    // for the run ID and the progress lines.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZONARY_JOURNAL_CHILD_BIN),
                { relay->baseUrl(), sandbox.demoEmail(), sandbox.demoPassword(), path,
                  QString::number(domainID), QStringLiteral("10"), prefix });
    // Seven creations less the fourth, which is never passed on, leave six at the service. The
    // wait below therefore asks for six forwarded and seven counted, and for the last exchange to
    // be among those forwarded.
    QVERIFY(child.waitForStarted());
    // Killed once the seventh request reached the service.
    QTRY_VERIFY_WITH_TIMEOUT(
        relay->forwardedTo(addPath) >= 6 && creations >= 7 && relay->exchanges().last().forwarded, 60000);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // Shows that the signal ended the client. It had no chance to tidy up, so its journal is
    // whatever had reached the file by then.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // Items are numbered from 0: the sixth creation reported back as 5, while the seventh, number
    // 6, was still waiting for its answer when the client died.
    QVERIFY2(output.contains(QStringLiteral("done 5\n")) && !output.contains(QStringLiteral("done 6\n")),
             qPrintable(output));
    // The first line of the output holds the run ID after its first blank.
    const QString runID = output.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 1);
    relay->setPlan({});

    // The next start: the journal it left.
    ChangeJournal next;
    QVERIFY(next.open(path));
    QVector<JournalEntry> entries = next.run(runID);
    // Ten creations were asked for and the client stopped in the seventh. That one has an entry
    // because the journal is written before the request is sent.
    QCOMPARE(entries.size(), 7);
    const QVector<ChangeOutcome> written { ChangeOutcome::Applied, ChangeOutcome::Applied,
                                           ChangeOutcome::Applied, ChangeOutcome::InDoubt,
                                           ChangeOutcome::Applied, ChangeOutcome::Applied,
                                           ChangeOutcome::InDoubt };
    // Read before any load, so this is what the killed client itself knew: five applied, and the
    // fourth and the seventh in doubt.
    for (int i = 0; i < entries.size(); ++i)
        QVERIFY2(entries.at(i).outcome == written.at(i),
                 qPrintable(QStringLiteral("item %1: %2").arg(i).arg(outcomeName(entries.at(i).outcome))));

    // The load right after the kill settles what it shows carried out; the
    // change that never reached the service waits for a load sent long enough
    // after it (by the wall clock: the killed client sent it).
    User::setChangeSink(&next);
    // Taken before the load is sent. The age of the fourth change at that moment decides whether
    // the load was allowed to settle it.
    const qint64 loadSent = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(g_user.getRecord(domain()) > 0);
    entries = next.run(runID);
    // (A machine slow enough to take that long since the change sends the load
    // late enough to settle it.)
    if (loadSent - entries.at(3).at < ChangeJournal::settleAfterMs - 1000)
        QVERIFY2(entries.at(3).outcome == ChangeOutcome::InDoubt,
                 qPrintable(outcomeName(entries.at(3).outcome)));
    // The seventh creation was carried out and just its answer was lost, so a load that shows the
    // record settles it without any wait.
    QVERIFY2(entries.at(6).outcome == ChangeOutcome::Applied, qPrintable(outcomeName(entries.at(6).outcome)));
    const SimulatedTime time;
    // Jumps past the wait instead of sitting it out. The second load then settles the fourth
    // creation, index 3, as not applied; the others must keep the outcome they had.
    SimulatedTime::advance(ChangeJournal::settleAfterMs);
    QVERIFY(g_user.getRecord(domain()) > 0);
    entries = next.run(runID);
    for (int i = 0; i < entries.size(); ++i) {
        const ChangeOutcome truth = i == 3 ? ChangeOutcome::NotApplied : ChangeOutcome::Applied;
        QVERIFY2(entries.at(i).outcome == truth,
                 qPrintable(QStringLiteral("item %1: %2").arg(i).arg(outcomeName(entries.at(i).outcome))));
    }
    // The answer that carried this ID never reached the client, so the journal can have it only
    // from the load.
    QVERIFY(entries.at(6).newID > 0);
    // `next` ends with this function, so the sink must not go on pointing to it.
    User::setChangeSink(&journal);
}

void JournalTest::filters()
{
    // Entries of two domains and runs, found by each filter alone and together.
    const QString other = g_user.domainList.at(1).domains;
    const int otherID = g_user.domainList.at(1).domainsID;
    const QString tag = QStringLiteral("flt%1").arg(++serial);
    QString runID;
    {
        const ChangeRun run;
        runID = run.id();
        QVERIFY(g_user.addRecord(domainID, QStringLiteral("192.0.2.31"), QStringLiteral("A"),
                                 QStringLiteral("0"), tag + QStringLiteral("a")));
        QVERIFY(g_user.addRecord(otherID, QStringLiteral("192.0.2.32"), QStringLiteral("A"),
                                 QStringLiteral("0"), tag + QStringLiteral("b")));
    }
    // Made after the run has ended and refused by the service, so this entry differs from the
    // other two in both its run and its outcome.
    QVERIFY(!g_user.addRecord(otherID, QStringLiteral("bad"), QStringLiteral("A"), QStringLiteral("0"),
                              tag + QStringLiteral("c")));

    // Hosts in the order the journal gives them, newest first; that is why c comes before b and a
    // in the expected lists.
    const auto hosts = [this](const JournalFilter &filter) {
        QStringList found;
        for (const JournalEntry &entry : journal.entries(filter))
            found << entry.after.value("host").toString();
        return found;
    };
    JournalFilter filter;
    // The text is searched for without regard to case: the hosts were stored in lower case.
    filter.text = tag.toUpper();
    QCOMPARE(hosts(filter), QStringList({ tag + "c", tag + "b", tag + "a" }));
    // Set on the same filter, so the conditions add up: the text leaves three entries, the domain
    // two of them, and the outcome one.
    filter.domain = other;
    QCOMPARE(hosts(filter), QStringList({ tag + "c", tag + "b" }));
    filter.outcome = int(ChangeOutcome::Refused);
    QCOMPARE(hosts(filter), QStringList({ tag + "c" }));
    // Starts from an empty filter. The run alone finds b and a; c was made outside it.
    filter = JournalFilter();
    filter.runID = runID;
    QCOMPARE(hosts(filter), QStringList({ tag + "b", tag + "a" }));
    // The text is also looked for in the record's value, and not in the host name alone.
    filter.text = QStringLiteral("192.0.2.31");
    QCOMPARE(hosts(filter), QStringList({ tag + "a" }));
    QCOMPARE(journal.ids(filter).size(), 1);
}

QStringList JournalTest::recordSet()
{
    // Two of these lists are equal when the service holds the same records, whatever their IDs and
    // order. Undoing a deletion has to create a new record, so both may differ. The MX number is
    // counted for MX records alone, so a leftover number on another type makes no difference.
    QStringList lines;
    for (const Record &r : recordsAtService())
        lines << QStringLiteral("%1 %2 %3 line=%4 ttl=%5 mx=%6 paused=%7")
                     .arg(r.record, r.type, r.value)
                     .arg(r.viewID)
                     .arg(r.TTL)
                     .arg(r.type == QLatin1String("MX") ? r.MX : 0)
                     .arg(r.state != 0);
    lines.sort();
    return lines;
}

int JournalTest::otherLine()
{
    // Looks at each line of the plan and then at the lines one level below it, and takes the first
    // with an ID above 0. A result of 0 means that the plan has just the default line, on which a
    // change of line could not be tested.
    for (const View &view : domain()->taocan.views) {
        if (view.viewID > 0)
            return view.viewID;
        for (const View &sub : view.subViews)
            if (sub.viewID > 0)
                return sub.viewID;
    }
    return 0;
}

bool JournalTest::changeBehindTheJournal(int recordID, const QString &value)
{
    // With the sink detached the journal gets no entry and cannot know of this change, just as if
    // another client had made it.
    ChangeSink *sink = User::changeSink();
    User::setChangeSink(nullptr);
    const bool ok = g_user.editRecord(domain(), recordID, QString(), QString(), value);
    User::setChangeSink(sink);
    return ok;
}

void JournalTest::undoOneChange_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         { "record.create", "record.modify", "record.pause", "record.start", "record.delete" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void JournalTest::undoOneChange()
{
    QFETCH(QString, kind);
    // An MX record on another line, with its own TTL, to change and bring back.
    const QString host = QStringLiteral("undo%1").arg(++serial);
    const int line = otherLine();
    // With the default line the test could not tell whether undoing brings the line back.
    QVERIFY(line > 0);
    Record made;
    if (kind != QLatin1String("record.create")) {
        QVERIFY2(g_user.addRecord(domain(), QStringLiteral("mail.example.net"), QStringLiteral("MX"),
                                  QString::number(line), host, QStringLiteral("3600"), QStringLiteral("20"),
                                  &made),
                 qPrintable(g_user.lastError));
        // Starting a record says something only if it was paused. This pause has its own entry,
        // but that comes before the change under test.
        if (kind == QLatin1String("record.start"))
            QVERIFY(g_user.pauseRecord(domain(), made.recordID));
        QVERIFY(g_user.getRecord(domain()) > 0);
    }
    // Taken after the preparation, so it is the state the undo has to return to.
    const QStringList before = recordSet();
    // The modification changes host, value, TTL, MX and line in one call. Each of them therefore
    // has to be restored for the lists to match again.
    bool ok = false;
    if (kind == QLatin1String("record.create"))
        ok = g_user.addRecord(domain(), QStringLiteral("mail2.example.net"), QStringLiteral("MX"),
                              QString::number(line), host, QStringLiteral("1800"), QStringLiteral("5"));
    else if (kind == QLatin1String("record.modify"))
        ok = g_user.editRecord(domain(), made.recordID, host + QStringLiteral("x"), QStringLiteral("MX"),
                               QStringLiteral("mail3.example.net"), QStringLiteral("600"),
                               QStringLiteral("30"), QStringLiteral("0"));
    else if (kind == QLatin1String("record.pause"))
        ok = g_user.pauseRecord(domain(), made.recordID);
    else if (kind == QLatin1String("record.start"))
        ok = g_user.startRecord(domain(), made.recordID);
    else
        ok = g_user.delRecord(domain(), made.recordID);
    QVERIFY2(ok, qPrintable(g_user.lastError));
    const JournalEntry change = newest(1).first();
    QCOMPARE(change.kind, kind);
    // Makes sure that the change did something; otherwise the comparison after the undo would hold
    // without any undoing.
    QVERIFY(recordSet() != before);

    JournalUndo undo(journal);
    const QVector<JournalUndo::Line> lines = undo.undo({ change.id });
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().ok, qPrintable(lines.first().text));
    // For a deletion the record comes back under a new ID, which recordSet() leaves out on
    // purpose.
    QCOMPARE(recordSet(), before);
    // The undo is journaled as a change of its own, linked to what it undid.
    const JournalEntry inverse = newest(1).first();
    // This link is how the journal can tell later that a change was already taken back.
    QCOMPARE(inverse.undoes, change.id);
    QCOMPARE(inverse.runID, undo.lastRunID());
    QVERIFY(inverse.outcome == ChangeOutcome::Applied);
    // Undone once, it is not undone again.
    if (kind == QLatin1String("record.create") || kind == QLatin1String("record.delete")) {
        // A second undo of a deletion would make the record twice, and one of a creation would
        // look for a record that is gone. Both must be turned down and leave the service as it is.
        const QVector<JournalUndo::Line> again = undo.undo({ change.id });
        QVERIFY2(!again.first().ok, qPrintable(again.first().text));
        QCOMPARE(recordSet(), before);
    }
}

void JournalTest::undoABatchRun()
{
    // A run of 200 changes (100 creations on two lines, 40 changes of value,
    // line and TTL, 20 pauses, 40 deletions), undone as one step: the service
    // holds exactly the records it held before.
    const QString tag = QStringLiteral("ub%1-").arg(++serial);
    const int line = otherLine();
    QList<int> existing;
    // Even numbers lie on the default line and odd ones on the other, and the TTLs run from 600 to
    // 699. An undo that restored a record with another one's values would therefore show.
    for (int i = 0; i < 100; ++i) {
        Record made;
        QVERIFY(g_user.addRecord(domain(), QStringLiteral("198.51.100.%1").arg(i + 1), QStringLiteral("A"),
                                 QString::number(i % 2 ? line : 0), tag + QStringLiteral("old%1").arg(i),
                                 QString::number(600 + i), QStringLiteral("10"), &made));
        existing << made.recordID;
    }
    QVERIFY(g_user.getRecord(domain()) > 0);
    const QStringList before = recordSet();
    QString runID;
    {
        const ChangeRun run;
        runID = run.id();
        for (int i = 0; i < 100; ++i)
            QVERIFY(g_user.addRecord(domain(), QStringLiteral("203.0.113.%1").arg(i + 1), QStringLiteral("A"),
                                     QString::number(i % 2 ? 0 : line), tag + QStringLiteral("new%1").arg(i),
                                     QStringLiteral("900")));
        // Each record changes over to the opposite line: number 0 goes from the default to the
        // other one, number 1 the other way round.
        for (int i = 0; i < 40; ++i)
            QVERIFY(g_user.editRecord(domain(), existing.at(i), QString(), QString(),
                                      QStringLiteral("192.0.2.%1").arg(i + 1), QStringLiteral("1200"),
                                      QString(), QString::number(i % 2 ? 0 : line)));
        // The ranges 0 to 39, 40 to 59 and 60 to 99 do not overlap, so each old record is changed
        // once in the run and its entry alone is enough to restore it.
        for (int i = 40; i < 60; ++i)
            QVERIFY(g_user.pauseRecord(domain(), existing.at(i)));
        for (int i = 60; i < 100; ++i)
            QVERIFY(g_user.delRecord(domain(), existing.at(i)));
    }
    // 100 creations, 40 modifications, 20 pauses and 40 deletions, with one entry for each.
    QCOMPARE(journal.run(runID).size(), 200);
    QVERIFY(recordSet() != before);

    JournalUndo undo(journal);
    const QVector<JournalUndo::Line> lines = undo.undoRun(runID);
    // One line for each change of the run, so a change that was left out would show in the number
    // and not go unnoticed.
    QCOMPARE(lines.size(), 200);
    for (const JournalUndo::Line &l : lines)
        QVERIFY2(l.ok, qPrintable(l.text));
    QCOMPARE(recordSet(), before);
    // The undo is a run of its own with as many entries, so it can be looked up like any other.
    QCOMPARE(journal.run(undo.lastRunID()).size(), 200);
}

void JournalTest::undoRefusesARecordChangedSince()
{
    // Three creations in a run; someone else changes the second, a later
    // change of the client deletes the third. Undo takes back the first only
    // and says why not the others.
    const QString tag = QStringLiteral("uc%1-").arg(++serial);
    QList<int> made;
    QString runID;
    {
        const ChangeRun run;
        runID = run.id();
        for (int i = 0; i < 3; ++i) {
            Record record;
            QVERIFY(g_user.addRecord(domain(), QStringLiteral("192.0.2.%1").arg(50 + i), QStringLiteral("A"),
                                     QStringLiteral("0"), tag + QString::number(i), QStringLiteral("600"),
                                     QStringLiteral("10"), &record));
            made << record.recordID;
        }
    }
    QVERIFY(changeBehindTheJournal(made.at(1), QStringLiteral("192.0.2.99")));
    QVERIFY(g_user.getRecord(domain()) > 0);
    // Made outside the run: undoRun() does not take this deletion back, it just finds the record
    // gone.
    QVERIFY(g_user.delRecord(domain(), made.at(2)));

    JournalUndo undo(journal);
    const QVector<JournalUndo::Line> lines = undo.undoRun(runID);
    QCOMPARE(lines.size(), 3);
    // Newest first.
    QVERIFY(!lines.at(0).ok);
    // The first line belongs to the third creation, the one deleted since. The reason is looked
    // for at the end because the line names the change before it.
    QVERIFY2(lines.at(0).text.endsWith(QStringLiteral("记录已不存在，未撤销")), qPrintable(lines.at(0).text));
    QVERIFY(!lines.at(1).ok);
    QVERIFY2(lines.at(1).text.endsWith(QStringLiteral("记录在此后已被修改，未撤销")),
             qPrintable(lines.at(1).text));
    QVERIFY2(lines.at(2).ok, qPrintable(lines.at(2).text));
    QStringList hosts;
    for (const Record &record : recordsAtService())
        if (record.record.startsWith(tag))
            hosts << record.record + QLatin1Char('=') + record.value;
    // The first record is gone through the undo and the third through its deletion. The second is
    // left, with the value the other side gave it.
    QCOMPARE(hosts, QStringList { tag + QStringLiteral("1=192.0.2.99") });
}

void JournalTest::restoreDeletedRecords()
{
    // The domain's deleted records are listed from the journal; the chosen ones
    // come back, and a restored one is no longer listed.
    const QString tag = QStringLiteral("rd%1-").arg(++serial);
    // Each record is loaded before it is deleted, as the restored one has to get back the values
    // it had, TTL included.
    for (int i = 0; i < 3; ++i) {
        Record record;
        QVERIFY(g_user.addRecord(domain(), QStringLiteral("192.0.2.%1").arg(60 + i), QStringLiteral("A"),
                                 QStringLiteral("0"), tag + QString::number(i), QStringLiteral("700"),
                                 QStringLiteral("10"), &record));
        QVERIFY(g_user.getRecord(domain()) > 0);
        QVERIFY(g_user.delRecord(domain(), record.recordID));
    }
    QVector<JournalEntry> deleted;
    // The journal lists deletions of the whole domain, including those from earlier tests, so they
    // are narrowed down to this test's tag.
    for (const JournalEntry &entry : journal.deletedRecords(g_user.email, domainID))
        if (entry.before.value("host").toString().startsWith(tag))
            deleted << entry;
    QCOMPARE(deleted.size(), 3);
    // Newest first: record 2 was deleted last.
    QCOMPARE(deleted.first().before.value("host").toString(), tag + QStringLiteral("2"));
    JournalUndo undo(journal);
    // Entry 0 is record 2 and entry 2 is record 0; record 1 in the middle stays deleted on
    // purpose.
    const QVector<JournalUndo::Line> lines = undo.undo({ deleted.at(0).id, deleted.at(2).id });
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).ok && lines.at(1).ok);
    QStringList hosts;
    for (const Record &record : recordsAtService())
        if (record.record.startsWith(tag))
            hosts << record.record + QStringLiteral(" ttl=") + QString::number(record.TTL);
    // Sorted, because the order in which the restored records are returned is not part of the
    // test.
    hosts.sort();
    QCOMPARE(hosts, QStringList({ tag + QStringLiteral("0 ttl=700"), tag + QStringLiteral("2 ttl=700") }));
    int listed = 0;
    for (const JournalEntry &entry : journal.deletedRecords(g_user.email, domainID))
        listed += entry.before.value("host").toString().startsWith(tag);
    // Two of the three were restored, which leaves record 1 on the list.
    QCOMPARE(listed, 1);
}

void JournalTest::exportAndRetention()
{
    // A journal of its own: a creation, and a refusal whose message holds a
    // comma and quotes, exported as CSV and JSON and read back.
    QTemporaryDir own;
    ChangeJournal small;
    QVERIFY(small.open(own.filePath(QStringLiteral("j.db"))));
    ChangeIntent intent;
    intent.account = QStringLiteral("a@b.test");
    intent.kind = QStringLiteral("record.create");
    intent.domain = QStringLiteral("example.com");
    intent.after = QJsonObject { { "host", "www" }, { "value", "192.0.2.1" } };
    // begin() writes the entry before anything is sent and returns its ID; finish() then adds the
    // answer: outcome, new ID, code and message. Here no service is involved and both are called
    // directly.
    const qint64 first = small.begin(intent);
    small.finish(first, { ChangeOutcome::Applied, 41, 0, QString() });
    // The same intent is used again with another host, one that holds a comma and quotes and thus
    // needs escaping in both formats.
    intent.after.insert("host", "mail,\"x\"");
    const qint64 second = small.begin(intent);
    small.finish(second, { ChangeOutcome::Refused, 0, 3010, QStringLiteral("bad \"value\", again") });

    const QVector<JournalEntry> entries = small.entries(JournalFilter());
    // Splitting at line breaks works because no field here contains one. The refused entry is the
    // newest and comes right after the header.
    const QList<QByteArray> lines = JournalExport::csv(entries).split('\n');
    QCOMPARE(lines.size(), 4); // header, two entries, the empty rest after the last break
    QVERIFY(lines.at(0).startsWith("id,time,account,run,kind"));
    // CSV puts a field with commas or quotes in quotes and doubles the quotes inside, so "value"
    // turns into ""value"".
    QVERIFY2(lines.at(1).contains(",refused,0,3010,\"bad \"\"value\"\", again\","), lines.at(1).constData());
    // Escaped twice: JSON first writes the quote before the x as a backslash and a quote, then CSV
    // doubles the quote, which leaves a backslash and two quotes.
    QVERIFY2(lines.at(1).contains("\"{\"\"host\"\":\"\"mail,\\\"\"x\\\"\"\"\""), lines.at(1).constData());
    QVERIFY(lines.at(2).contains(",applied,41,0,"));

    // Read back with a JSON parser and not compared as text, so the layout of the export may
    // change as long as the values survive.
    const QJsonArray array = QJsonDocument::fromJson(JournalExport::json(entries)).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(0)["outcome"].toString(), QStringLiteral("refused"));
    QCOMPARE(array.at(0)["message"].toString(), QStringLiteral("bad \"value\", again"));
    QCOMPARE(array.at(0)["after"]["host"].toString(), QStringLiteral("mail,\"x\""));
    QCOMPARE(array.at(1)["newID"].toInt(), 41);
    QVERIFY(QDateTime::fromString(array.at(1)["time"].toString(), Qt::ISODateWithMs).isValid());

    // Kept for ever by default; with a number of days, older entries go.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // 0 days stands for no limit, even ten days on. The second argument is the time taken as the
    // present, so the test need not wait or write old entries.
    QCOMPARE(small.dropOlderThan(0, now + 10LL * 24 * 3600 * 1000), 0);
    // Two days later, entries kept for three days stay; four days later both go. The return value
    // is the number of entries dropped.
    QCOMPARE(small.dropOlderThan(3, now + 2LL * 24 * 3600 * 1000), 0);
    QCOMPARE(small.count(), 2);
    QCOMPARE(small.dropOlderThan(3, now + 4LL * 24 * 3600 * 1000), 2);
    QCOMPARE(small.count(), 0);
}

QTEST_MAIN(JournalTest)
#include "tst_journal.moc"
