#pragma once

#include "DnsAsk.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ClockTimer;

// Whether a domain's authoritative servers answer with its records as the
// service holds them: each record asked of each server, again every 2 s (on the
// Clock) for up to 60 s, until every server serves every record as intended.
// Records that are paused or deleted are checked for absence.
//
// The servers are ZONARY_DNS_SERVERS when set, else the zone's name servers,
// resolved to their addresses. All DNS traffic and name resolution run on worker
// threads (a pool of their own); results come back to this object's thread.
// Destroying the check abandons the questions in flight: their answers are
// dropped.
class LiveCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int RoundMs = 2000;
    static constexpr int LimitMs = 60000;
    static constexpr int QueryTimeoutMs = 2000;

    enum class State { Asking, Served, NotYet, Different, Unreachable };

    struct Record
    {
        QString label; // as the user sees it, e.g. "www A 192.0.2.1"
        QString name; // absolute owner name, ASCII, without the final dot
        QString type;
        QString value; // as the service holds it
        int mx = 0;
        bool present = true; // false: paused or deleted, so it should not be served
    };

    explicit LiveCheck(QObject *parent = nullptr);
    ~LiveCheck() override;

    // Starts checking; nameServers are the zone's NS names (used when
    // ZONARY_DNS_SERVERS is not set).
    void start(const QList<Record> &records, const QStringList &nameServers);
    void stop();

    bool isRunning() const { return running; }
    const QList<Record> &records() const { return checked; }
    const QList<DnsAsk::Server> &servers() const { return serverList; }
    State state(int record, int server) const;
    // What the server answered when it was not what was intended (or why it did
    // not answer); empty otherwise.
    QString seen(int record, int server) const;
    bool allServed() const;
    int round() const { return rounds; }
    // True while the check waits for its next round.
    bool roundScheduled() const;
    qint64 elapsedMs() const;

    static QString stateText(State state);

    // The server list that replaces ZONARY_DNS_SERVERS from now on (tests); an
    // empty list goes back to the environment's.
    static void setServerList(const QString &list);

signals:
    void serversKnown();
    void changed();
    // The check ended: everything served, time up, or stopped.
    void finished();

private:
    struct Cell
    {
        State state = State::Asking;
        QString seen;
    };

    void startRound();
    void takeAnswers(int server, const QList<DnsAsk::Answer> &answers);
    void roundDone();
    void finish();
    Cell judge(int record, const DnsAsk::Answer &answer) const;

    QList<Record> checked;
    QStringList expected;
    QList<DnsAsk::Question> questions; // one per distinct name and type
    QList<int> questionOf; // record -> question
    QList<DnsAsk::Server> serverList;
    QList<QList<Cell>> cells; // [record][server]
    bool running = false;
    int rounds = 0;
    int pendingServers = 0;
    qint64 startedAt = 0;
    qint64 roundStartedAt = 0;
    quint64 generation = 0; // answers of an earlier start are dropped
    ClockTimer *nextRound = nullptr;
};
