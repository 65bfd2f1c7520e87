/*
 * Asks the name servers in rounds whether they serve the intended records, until all do or the
 * time is up. start() prepares the questions and has the servers resolved; startRound() then runs
 * one job per server, and takeAnswers() judges each result into cells[record][server]. The last
 * result of a round leads to roundDone(), which ends the run or sets the timer for the next round.
 * Only the ldns calls run on the pool; results come back through watcher signals. Starting a run
 * or stopping an active one raises generation, and results from an older generation are dropped.
 */
#include "LiveCheck.h"

#include "Clock.h"
#include "Deployment.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace {
// The questions mostly wait on the network, so the pool has more threads than the
// machine has cores: a silent server then does not hold up the others' answers.
constexpr int WorkerThreads = 16;

// A pool of its own keeps these long waits from occupying the global one. It belongs to the
// application object, which must therefore exist at the first call.
QThreadPool *dnsPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(WorkerThreads);
        return made;
    }();
    return pool;
}

QString &serverListOverride()
{
    static QString list;
    return list;
}

// Tells the user what the server gave instead: the reply code if it is an error, else the records
// found.
QString shownRecords(const DnsAsk::Answer &answer)
{
    if (answer.rcode != QLatin1String("NOERROR"))
        return answer.rcode;
    if (answer.records.isEmpty())
        return LiveCheck::tr("无此记录");
    return answer.records.join(QStringLiteral("，"));
}
} // namespace

LiveCheck::LiveCheck(QObject *parent)
    : QObject(parent)
    , nextRound(new ClockTimer(this))
{
    nextRound->setSingleShot(true);
    connect(nextRound, &ClockTimer::timeout, this, &LiveCheck::startRound);
}

LiveCheck::~LiveCheck() = default;

void LiveCheck::setServerList(const QString &list)
{
    serverListOverride() = list;
}

QString LiveCheck::stateText(State state)
{
    switch (state) {
    case State::Asking:
        return tr("检查中");
    case State::Served:
        return tr("已生效");
    case State::NotYet:
        return tr("尚未生效");
    case State::Different:
        return tr("不一致");
    case State::Unreachable:
        return tr("无法连接");
    }
    return {};
}

void LiveCheck::start(const QList<Record> &records, const QStringList &nameServers)
{
    // Ends a run still in progress, which emits finished() for it before the new one begins.
    stop();
    ++generation;
    checked = records;
    expected.clear();
    questions.clear();
    questionOf.clear();
    serverList.clear();
    cells.clear();
    rounds = 0;
    for (const Record &record : checked) {
        expected.append(DnsAsk::expectedText(record.type, record.value, record.mx));
        // Records with the same name and type share one question. Two MX records of one name give
        // questionOf the values 0 and 0, and both are judged from the same answer. DNS names are
        // compared without regard to case.
        int index = -1;
        for (int q = 0; q < questions.size(); ++q) {
            if (questions.at(q).name.compare(record.name, Qt::CaseInsensitive) == 0
                && questions.at(q).type == record.type)
                index = q;
        }
        if (index < 0) {
            index = questions.size();
            questions.append(DnsAsk::Question { record.name, record.type });
        }
        questionOf.append(index);
    }
    running = true;
    startedAt = Clock::now();

    // The override comes first, then the configured list; the domain's own name servers are used
    // only when both are empty.
    QString list = serverListOverride();
    if (list.isEmpty())
        list = Deployment::get().dnsServers;
    const QStringList entries = list.isEmpty() ? nameServers : DnsAsk::splitServerList(list);
    auto *watcher = new QFutureWatcher<QList<DnsAsk::Server>>(this);
    const quint64 mine = generation;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, mine]() {
        watcher->deleteLater();
        if (mine != generation || !running)
            return;
        serverList = watcher->result();
        // Each record gets a cell for each server here, so takeAnswers() can write by index. Until
        // then state() reports Asking.
        for (int r = 0; r < checked.size(); ++r)
            cells.append(QVector<Cell>(serverList.size()).toList());
        emit serversKnown();
        emit changed();
        if (serverList.isEmpty() || checked.isEmpty()) {
            finish();
            return;
        }
        startRound();
    });
    watcher->setFuture(QtConcurrent::run(dnsPool(), [entries]() {
        const QList<DnsAsk::Server> servers = DnsAsk::resolveServers(entries);
        // Has to run inside the job, because the state it frees belongs to the worker's own
        // thread.
        DnsAsk::releaseThreadState();
        return servers;
    }));
}

void LiveCheck::stop()
{
    if (!running)
        return;
    // A blocking job cannot be called back. The new number makes its late result be ignored, even
    // if another start() has set running again by then.
    ++generation;
    finish();
}

void LiveCheck::finish()
{
    // Cleared before the signals, so a slot that calls stop() does not end up here again.
    running = false;
    nextRound->stop();
    emit changed();
    emit finished();
}

LiveCheck::State LiveCheck::state(int record, int server) const
{
    if (record < 0 || record >= cells.size() || server < 0 || server >= cells.at(record).size())
        return State::Asking;
    return cells.at(record).at(server).state;
}

QString LiveCheck::seen(int record, int server) const
{
    if (record < 0 || record >= cells.size() || server < 0 || server >= cells.at(record).size())
        return {};
    return cells.at(record).at(server).seen;
}

bool LiveCheck::allServed() const
{
    // Without this check an empty table would pass the loops below and count as success.
    if (cells.isEmpty() || serverList.isEmpty())
        return false;
    for (const QList<Cell> &row : cells) {
        for (const Cell &cell : row) {
            if (cell.state != State::Served)
                return false;
        }
    }
    return true;
}

bool LiveCheck::roundScheduled() const
{
    return nextRound->isActive();
}

qint64 LiveCheck::elapsedMs() const
{
    return Clock::now() - startedAt;
}

void LiveCheck::startRound()
{
    if (!running)
        return;
    ++rounds;
    roundStartedAt = Clock::now();
    pendingServers = serverList.size();
    const quint64 mine = generation;
    for (int s = 0; s < serverList.size(); ++s) {
        auto *watcher = new QFutureWatcher<QList<DnsAsk::Answer>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, mine, s]() {
            watcher->deleteLater();
            if (mine != generation || !running)
                return;
            takeAnswers(s, watcher->result());
        });
        // The job gets copies, since a new start() may change the members while it runs.
        const DnsAsk::Server server = serverList.at(s);
        const QList<DnsAsk::Question> asked = questions;
        watcher->setFuture(QtConcurrent::run(dnsPool(), [server, asked]() {
            const QList<DnsAsk::Answer> answers = DnsAsk::askAll(server, asked, QueryTimeoutMs);
            DnsAsk::releaseThreadState();
            return answers;
        }));
    }
}

LiveCheck::Cell LiveCheck::judge(int index, const DnsAsk::Answer &answer) const
{
    const Record &record = checked.at(index);
    Cell cell;
    if (!answer.replied) {
        cell.state = State::Unreachable;
        cell.seen = answer.problem;
        return cell;
    }
    const QString &wanted = expected.at(index);
    // Being served as intended also covers a record that should be gone: with present false, a
    // reply of NXDOMAIN makes both sides false, and the cell becomes Served. With present true,
    // the same reply gives NotYet.
    const bool there
        = answer.rcode == QLatin1String("NOERROR") && !wanted.isEmpty() && answer.records.contains(wanted);
    if (there == record.present) {
        cell.state = State::Served;
        return cell;
    }
    cell.state = State::NotYet;
    cell.seen = shownRecords(answer);
    return cell;
}

void LiveCheck::takeAnswers(int server, const QList<DnsAsk::Answer> &answers)
{
    for (int r = 0; r < checked.size(); ++r) {
        const int q = questionOf.at(r);
        if (q < answers.size())
            cells[r][server] = judge(r, answers.at(q));
    }
    emit changed();
    // Each server's result lowers the count once, so the round ends with the slowest server.
    if (--pendingServers == 0)
        roundDone();
}

void LiveCheck::roundDone()
{
    if (allServed()) {
        finish();
        return;
    }
    // The limit counts from start(), resolving included, and is looked at only between rounds, so
    // a round under way is completed. Unreachable cells keep their state.
    if (elapsedMs() >= LimitMs) {
        // Time is up: what is still not served as intended is served differently.
        for (QList<Cell> &row : cells) {
            for (Cell &cell : row) {
                if (cell.state == State::NotYet)
                    cell.state = State::Different;
            }
        }
        finish();
        return;
    }
    // Rounds are spaced from start to start. If RoundMs were 10000, a round that took 3000 ms
    // would be followed by a wait of 7000, and one that took 12000 would give -2000, raised to 0,
    // so the next begins at once.
    const qint64 wait = RoundMs - (Clock::now() - roundStartedAt);
    nextRound->start(int(qBound<qint64>(0, wait, RoundMs)));
}
