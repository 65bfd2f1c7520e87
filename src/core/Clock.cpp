/*
 * Serves the time and timers from either the real clock or a simulated one, chosen by a flag in
 * one shared state. A timer started in simulated time enters the shared list with a due time;
 * advance() takes the earliest entry, moves the simulated time to it and fires it, until nothing
 * more is due. A timer started in real time runs on its inner QTimer, whose timeout is passed on
 * as its own.
 */
#include "Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>

namespace {

struct ClockState
{
    bool simulated = false;
    qint64 simulatedNow = 0;
    // The real time of day when simulated time started, and its simulated time.
    QTime simulatedDayStart;
    qint64 simulatedDayOrigin = 0;
    qint64 simulatedEpochStart = 0;
    quint64 nextSequence = 0;
    QList<ClockTimer *> simulatedTimers;
};

ClockState &state()
{
    static ClockState s;
    return s;
}

// Counts from the first call, which therefore gives about 0.
qint64 realNow()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

qint64 Clock::now()
{
    return state().simulated ? state().simulatedNow : realNow();
}

QTime Clock::timeOfDay()
{
    const ClockState &s = state();
    if (!s.simulated)
        return QTime::currentTime();
    // The remainder keeps the difference within an int however far time was advanced, and
    // addMSecs() wraps at midnight: 23:59:59 plus 2000 ms gives 00:00:01.
    return s.simulatedDayStart.addMSecs(int((s.simulatedNow - s.simulatedDayOrigin) % (24 * 3600 * 1000)));
}

qint64 Clock::msecsSinceEpoch()
{
    const ClockState &s = state();
    if (!s.simulated)
        return QDateTime::currentMSecsSinceEpoch();
    return s.simulatedEpochStart + (s.simulatedNow - s.simulatedDayOrigin);
}

void Clock::singleShot(int ms, QObject *context, std::function<void()> action)
{
    if (!state().simulated) {
        QTimer::singleShot(ms, context, std::move(action));
        return;
    }
    // Owned by the context, so a timer whose context goes away goes with it.
    auto *timer = new ClockTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, action = std::move(action)]() {
        timer->deleteLater();
        action();
    });
    timer->start(ms);
}

void Clock::setSimulated(bool on)
{
    ClockState &s = state();
    if (s.simulated == on)
        return;
    if (on) {
        // Starting from the real reading keeps now() from jumping when simulation begins.
        s.simulatedNow = realNow();
        s.simulatedDayOrigin = s.simulatedNow;
        s.simulatedDayStart = QTime::currentTime();
        s.simulatedEpochStart = QDateTime::currentMSecsSinceEpoch();
    }
    s.simulated = on;
}

bool Clock::isSimulated()
{
    return state().simulated;
}

void Clock::advance(qint64 ms)
{
    ClockState &s = state();
    const qint64 target = s.simulatedNow + qMax<qint64>(ms, 0);
    // The list is searched afresh each time, because a slot may start, stop or delete timers. In
    // advance(100), a timer due at 30 whose slot starts one of 50 ms leads to firings at 30 and
    // 80.
    for (;;) {
        // The timer that falls due first; the one started earlier on a tie.
        ClockTimer *next = nullptr;
        for (ClockTimer *t : qAsConst(s.simulatedTimers)) {
            if (!next || t->dueAt < next->dueAt || (t->dueAt == next->dueAt && t->sequence < next->sequence))
                next = t;
        }
        if (!next || next->dueAt > target)
            break;
        // A timer left from an earlier simulated period can be overdue; it must not pull the time
        // back.
        s.simulatedNow = qMax(s.simulatedNow, next->dueAt);
        next->fireSimulated();
    }
    s.simulatedNow = target;
}

int Clock::pendingTimers()
{
    return state().simulatedTimers.size();
}

ClockTimer::ClockTimer(QObject *parent)
    : QObject(parent)
{
    realTimer.setTimerType(Qt::PreciseTimer);
    connect(&realTimer, &QTimer::timeout, this, &ClockTimer::timeout);
}

ClockTimer::~ClockTimer()
{
    // Leaves the shared list, which would otherwise keep a dangling pointer.
    stop();
}

void ClockTimer::start(int ms)
{
    intervalMs = ms;
    start();
}

void ClockTimer::start()
{
    // Prevents a second list entry for the same timer; a restart therefore emits stopped() first.
    stop();
    if (!Clock::isSimulated()) {
        realTimer.setSingleShot(singleShot);
        realTimer.start(intervalMs);
        return;
    }
    ClockState &s = state();
    simulatedActive = true;
    dueAt = s.simulatedNow + qMax(intervalMs, 0);
    sequence = s.nextSequence++;
    s.simulatedTimers.append(this);
}

void ClockTimer::stop()
{
    // Read before both sources are cleared, so that stopped() is emitted only for a running timer.
    const bool wasActive = isActive();
    realTimer.stop();
    if (simulatedActive) {
        simulatedActive = false;
        state().simulatedTimers.removeOne(this);
    }
    if (wasActive)
        emit stopped();
}

bool ClockTimer::isActive() const
{
    return simulatedActive || realTimer.isActive();
}

void ClockTimer::fireSimulated()
{
    ClockState &s = state();
    if (singleShot) {
        // Without this, advance() would find the same due timer again.
        stop();
    } else {
        // A repeating timer with no interval would fire forever within one
        // advance; it moves on by at least a millisecond.
        dueAt += qMax(intervalMs, 1);
        sequence = s.nextSequence++;
    }
    // Comes last, so a restart or stop made by a slot is not overwritten.
    emit timeout();
}
