// The client against the sandbox through a relay that breaks exchanges at every
// point: before the request is read, after it was carried out but before the
// answer, in the middle of the answer, a kept connection closed while idle, a
// reset, a stall. No change reaches the service twice, every read gets its own
// answer, and what the call reports (success, failure, in doubt) is true of what
// the service holds.
#include "FaultRelay.h"
#include "SandboxProcess.h"
#include "SimulatedTime.h"
#include "User.h"

#include <QTimer>
#include <QtTest>

namespace {

using Fault = FaultRelay::Fault;

// Both texts are compared in full with g_user.lastError, so a change of wording in the client has
// to be made here as well.
const QString inDoubtText = QStringLiteral("网络连接中断，无法确认操作是否已完成，请刷新后查看");
const QString timeoutText = QStringLiteral("网络连接超时,请检查网络.");

// One read and four changes. A new kind needs a row in the data function and a case in three
// switches: the path, the call and the check at the service.
enum class Kind { Read, CreateRecord, ModifyRecord, DeleteRecord, AddDomain };
// Taken from a call's return value and, when that is false, from g_user.lastInDoubt. Success and
// Failure each claim something about the service; InDoubt claims nothing.
enum class Outcome { Success, Failure, InDoubt };

QString outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Success:
        return QStringLiteral("success");
    case Outcome::Failure:
        return QStringLiteral("failure");
    case Outcome::InDoubt:
        return QStringLiteral("in doubt");
    }
    return QString();
}

} // namespace

// QFETCH and addColumn pass these types through QVariant, which needs them declared as metatypes,
// at global scope and after their definitions.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Outcome)

class TransportFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyPointOfAnExchange_data();
    void everyPointOfAnExchange();
    void batchThroughALossyNetwork();

private:
    // The records of the test's domain as the sandbox holds them, read directly.
    QList<Record> recordsAtService();
    bool domainAtService(const QString &name);
    // Runs `call` through the relay, moving time past the idle limit if the
    // request stalls there.
    bool callThroughRelay(const std::function<bool()> &call, bool stall);

    // Reached in two ways: through the relay for the calls under test, and directly for preparing
    // and checking, so that those exchanges are neither broken nor counted.
    SandboxProcess sandbox;
    std::unique_ptr<FaultRelay> relay;
    // Points into g_user.domainList, so reloading that list can leave it dangling. init() finds it
    // again by domainID.
    Domain *domain = nullptr;
    int domainID = 0;
    // The text of each message box since the last clear, collected by the handler set in
    // initTestCase().
    QStringList boxes;
    // Goes up by one for each row of everyPointOfAnExchange, so names made from it (fx1, fx2 and
    // so on) do not collide at the shared sandbox.
    int serial = 0;
};

void TransportFaultsTest::initTestCase()
{
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    relay = std::make_unique<FaultRelay>(sandbox.port());
    // The handler answers 1 at once, so a failing call does not wait for a user, and the text is
    // kept for the checks.
    User::setBoxHandler(
        [this](const QString &content, const QString &, int, const QString &, const QString &) {
            boxes.append(content);
            return 1;
        });
    g_user.apiBaseUrl = relay->baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    QVERIFY2(g_user.login(sandbox.demoEmail(), sandbox.demoPassword()), qPrintable(g_user.lastError));
    QVERIFY(g_user.getDomain() > 0);
    domainID = g_user.domainList.first().domainsID;
}

// Runs before each test row and is also called by domainAtService(). It drops the fault plan and
// the collected boxes, so anything to be checked in them must be read first.
void TransportFaultsTest::init()
{
    relay->setPlan({});
    boxes.clear();
    g_user.apiBaseUrl = relay->baseUrl();
    domain = nullptr;
    for (Domain &dm : g_user.domainList)
        if (dm.domainsID == domainID)
            domain = &dm;
    QVERIFY(domain);
}

// Switches the API address to the sandbox for one read and then puts the previous address back.
// The read therefore bypasses the relay's plan and does not show up in its exchanges.
QList<Record> TransportFaultsTest::recordsAtService()
{
    const QString through = g_user.apiBaseUrl;
    g_user.apiBaseUrl = sandbox.baseUrl();
    // Reading into a copy leaves the records the client holds for the domain as the call under
    // test left them.
    Domain copy = *domain;
    const int count = g_user.getRecord(&copy);
    g_user.apiBaseUrl = through;
    if (count < 0)
        return {};
    QList<Record> records;
    for (const Record &record : copy.records)
        records.append(record);
    return records;
}

bool TransportFaultsTest::domainAtService(const QString &name)
{
    const QString through = g_user.apiBaseUrl;
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.getDomain();
    g_user.apiBaseUrl = through;
    const bool found = g_user.domain2ptr(name) != nullptr;
    // getDomain() has reloaded the list that the domain pointer refers to, so the pointer is
    // looked up again before anyone uses it.
    init();
    return found;
}

bool TransportFaultsTest::callThroughRelay(const std::function<bool()> &call, bool stall)
{
    if (!stall)
        return call();
    // Time stands still while the call waits; once its request is held at the
    // relay, time jumps past the idle limit.
    SimulatedTime time;
    // The count before the call tells the timer when the call's own request has reached the relay.
    const int before = relay->exchanges().size();
    QTimer kick;
    connect(&kick, &QTimer::timeout, this, [&] {
        // Both conditions are needed: a new exchange shows that the request has arrived, and a
        // pending timer that there is a timeout to run out. A jump made earlier would pass without
        // ending the wait.
        if (relay->exchanges().size() <= before || Clock::pendingTimers() == 0)
            return;
        // Stopped before the jump so that time moves only once for each call.
        kick.stop();
        Clock::advance(8001);
    });
    // Ticks in the event loop that runs while the call waits. The timer is local, so it ends with
    // the call, and the references its lambda holds stay valid until then.
    kick.start(10);
    return call();
}

// Five kinds by seven faults give 35 rows, each with the outcome the client has to report.
void TransportFaultsTest::everyPointOfAnExchange_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Outcome>("expected");

    const QList<QPair<const char *, Kind>> kinds { { "read", Kind::Read },
                                                   { "create record", Kind::CreateRecord },
                                                   { "modify record", Kind::ModifyRecord },
                                                   { "delete record", Kind::DeleteRecord },
                                                   { "add domain", Kind::AddDomain } };
    for (const auto &kind : kinds) {
        const bool read = kind.second == Kind::Read;
        for (Fault fault :
             { Fault::None, Fault::CutBeforeRequest, Fault::CutAfterRequest, Fault::ResetAfterRequest,
               Fault::CutMidAnswer, Fault::CloseWhenIdle, Fault::Stall }) {
            // What remains for a change that was cut or reset. Even a cut before the request was
            // read counts as in doubt, since the client cannot tell it from a cut after the change
            // was carried out.
            Outcome expected = Outcome::InDoubt;
            if (fault == Fault::None || fault == Fault::CloseWhenIdle)
                expected = Outcome::Success;
            else if (fault == Fault::Stall)
                expected = read ? Outcome::Failure : Outcome::InDoubt;
            else if (read)
                // A read that got nothing back goes again on a fresh connection;
                // part of an answer is an answer lost.
                expected = fault == Fault::CutMidAnswer ? Outcome::Failure : Outcome::Success;
            QTest::addRow("%s, %s", kind.first, qPrintable(FaultRelay::faultName(fault)))
                << kind.second << fault << expected;
        }
    }
}

void TransportFaultsTest::everyPointOfAnExchange()
{
    QFETCH(Kind, kind);
    QFETCH(Fault, fault);
    QFETCH(Outcome, expected);

    const QString tag = QStringLiteral("fx%1").arg(++serial);
    // A record to modify or delete, made directly at the service.
    int recordID = 0;
    // The setup goes straight to the sandbox, so it cannot be broken and does not shift the
    // exchange numbers the plan below relies on.
    if (kind == Kind::ModifyRecord || kind == Kind::DeleteRecord) {
        g_user.apiBaseUrl = sandbox.baseUrl();
        Record made;
        QVERIFY2(g_user.addRecord(domainID, QStringLiteral("192.0.2.1"), QStringLiteral("A"),
                                  QStringLiteral("0"), tag, QStringLiteral("600"), QStringLiteral("10"),
                                  &made),
                 qPrintable(g_user.lastError));
        recordID = made.recordID;
        g_user.apiBaseUrl = relay->baseUrl();
    }
    const QByteArray path = [&] {
        switch (kind) {
        case Kind::Read:
            return g_user.endpoints.getRecord.toLatin1();
        case Kind::CreateRecord:
            return g_user.endpoints.addRecord.toLatin1();
        case Kind::ModifyRecord:
            return g_user.endpoints.editRecord.toLatin1();
        case Kind::DeleteRecord:
            return g_user.endpoints.delRecord.toLatin1();
        case Kind::AddDomain:
            return g_user.endpoints.addDomain.toLatin1();
        }
        return QByteArray();
    }();

    // A first exchange puts a kept connection in place (and, for the idle case,
    // is the one after which the relay closes it); then the call itself.
    const int first = relay->exchanges().size();
    // Indexes run on over the whole test program. With 12 exchanges so far, number 12 is the
    // warm-up, 13 the call that meets the fault, and 14, a possible repeat, passes unharmed. For
    // CloseWhenIdle the fault sits on 12 instead.
    relay->setPlan([first, fault](int index, const QByteArray &) {
        if (index == first)
            return fault == Fault::CloseWhenIdle ? Fault::CloseWhenIdle : Fault::None;
        if (index == first + 1 && fault != Fault::CloseWhenIdle)
            return fault;
        return Fault::None;
    });
    // The warm-up must succeed; otherwise the call under test would not start from a kept
    // connection.
    g_user.getRecord(domain);
    QVERIFY2(g_user.lastError.isEmpty(), qPrintable(g_user.lastError));
    const int callAt = relay->exchanges().size();
    boxes.clear();

    const QString newValue = QStringLiteral("198.51.100.%1").arg(serial % 250 + 1);
    const QString domainName = QStringLiteral("zonary-%1.com").arg(tag);
    const bool ok = callThroughRelay(
        [&] {
            switch (kind) {
            case Kind::Read:
                // A failed read leaves the records as they were and says why.
                return g_user.getRecord(domain) >= 0 && g_user.lastError.isEmpty();
            case Kind::CreateRecord:
                return g_user.addRecord(domainID, QStringLiteral("192.0.2.7"), QStringLiteral("A"),
                                        QStringLiteral("0"), tag);
            case Kind::ModifyRecord:
                return g_user.editRecord(domain, recordID, tag, QStringLiteral("A"), newValue);
            case Kind::DeleteRecord:
                return g_user.delRecord(domain, recordID);
            case Kind::AddDomain:
                return g_user.addDomain(domainName);
            }
            return false;
        },
        fault == Fault::Stall);
    // Worked out before the checks at the service, whose own calls go through g_user too and could
    // overwrite lastInDoubt and lastError.
    const Outcome outcome = ok ? Outcome::Success : g_user.lastInDoubt ? Outcome::InDoubt : Outcome::Failure;
    QVERIFY2(outcome == expected,
             qPrintable(outcomeName(outcome) + QStringLiteral(" instead of ") + outcomeName(expected) + ": "
                        + g_user.lastError));

    // What the user is told.
    if (outcome == Outcome::Success) {
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('|')));
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first(), g_user.lastError);
        // A stalled change shows the timeout text although lastInDoubt is set, so the flag, not
        // the text, decides the outcome.
        if (outcome == Outcome::InDoubt)
            QCOMPARE(g_user.lastError, fault == Fault::Stall ? timeoutText : inDoubtText);
    }

    // What the service received and holds.
    const QList<FaultRelay::Exchange> exchanges = relay->exchanges().mid(callAt);
    // Counts only exchanges the relay passed on for this call's path; a request cut before that
    // adds nothing.
    int forwarded = 0;
    for (const FaultRelay::Exchange &exchange : exchanges)
        forwarded += exchange.forwarded && exchange.path == path;
    // A read may arrive twice, the first try and one repeat, and leaves nothing at the service to
    // compare.
    if (kind == Kind::Read) {
        QVERIFY(forwarded <= 2);
        return;
    }
    QVERIFY2(forwarded <= 1, "a change reached the service twice");
    bool applied = false;
    const QList<Record> records = recordsAtService();
    switch (kind) {
    // The tag is unique to this row, so a second record with it could only come from the same
    // request being carried out twice.
    case Kind::CreateRecord: {
        int copies = 0;
        for (const Record &record : records)
            copies += record.record == tag;
        QVERIFY(copies <= 1);
        applied = copies == 1;
        break;
    }
    case Kind::ModifyRecord:
        for (const Record &record : records)
            if (record.recordID == recordID)
                applied = record.value == newValue;
        break;
    case Kind::DeleteRecord:
        applied = std::none_of(records.begin(), records.end(),
                               [recordID](const Record &record) { return record.recordID == recordID; });
        break;
    case Kind::AddDomain:
        // This reloads the domain list and runs init(), which clears the boxes; they have been
        // checked by now.
        applied = domainAtService(domainName);
        break;
    case Kind::Read:
        break;
    }
    // Holds for in-doubt rows as well: the service has the change exactly when the relay passed
    // the request on, whatever the client could know.
    QCOMPARE(applied, forwarded == 1);
    if (outcome == Outcome::Success)
        QVERIFY(applied);
    if (outcome == Outcome::Failure)
        QVERIFY(!applied);
}

void TransportFaultsTest::batchThroughALossyNetwork()
{
    // 200 records created one after another while the relay breaks 5% of the
    // exchanges at random points (the seed makes the run repeatable).
    const quint32 seed = 20261217;
    // About 10 faults are to be expected in 200 exchanges; the check for at least 5 below leaves
    // room for chance.
    relay->setRandomFaults(seed, 0.05);
    const int first = relay->exchanges().size();
    QHash<QString, Outcome> outcomes;
    for (int i = 0; i < 200; ++i) {
        const QString host = QStringLiteral("lossy%1").arg(i);
        const bool ok = g_user.addRecord(domainID, QStringLiteral("203.0.113.%1").arg(i % 250 + 1),
                                         QStringLiteral("A"), QStringLiteral("0"), host);
        // Noted right after each call, because lastInDoubt describes only the latest one.
        outcomes.insert(host,
                        ok                       ? Outcome::Success
                            : g_user.lastInDoubt ? Outcome::InDoubt
                                                 : Outcome::Failure);
    }
    relay->setPlan({});

    QHash<QString, int> copies;
    // The prefix leaves out records that other tests made in the same domain.
    for (const Record &record : recordsAtService())
        if (record.record.startsWith(QStringLiteral("lossy")))
            ++copies[record.record];
    int faults = 0;
    for (const FaultRelay::Exchange &exchange : relay->exchanges().mid(first))
        faults += exchange.fault != Fault::None;
    QVERIFY2(faults >= 5, qPrintable(QStringLiteral("only %1 faults injected").arg(faults)));
    int inDoubt = 0;
    for (auto it = outcomes.constBegin(); it != outcomes.constEnd(); ++it) {
        // A host without a record is not in the hash, and value() then gives 0.
        const int count = copies.value(it.key());
        QVERIFY2(count <= 1, qPrintable(it.key() + QStringLiteral(" exists %1 times").arg(count)));
        if (it.value() == Outcome::Success)
            QVERIFY2(count == 1, qPrintable(it.key() + QStringLiteral(" reported created but missing")));
        if (it.value() == Outcome::Failure)
            QVERIFY2(count == 0, qPrintable(it.key() + QStringLiteral(" reported failed but exists")));
        inDoubt += it.value() == Outcome::InDoubt;
    }
    // Without a call in doubt the run would not have tested the uncertain case. Another seed or
    // rate may need this and the fault minimum looked at again.
    QVERIFY(inDoubt > 0);
    qInfo("seed %u: %d faults, %d calls in doubt", seed, faults, inDoubt);
}

QTEST_MAIN(TransportFaultsTest)
#include "tst_transport_faults.moc"
