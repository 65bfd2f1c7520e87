#pragma once

#include <QObject>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <functional>

// The one clock that every delay of the client goes through: network limits,
// notices, field flashing, button locks, polls and hand-over delays.
//
// By default it is the real monotonic clock and timers are QTimers. Tests may
// switch to simulated time, in which time stands still until advance() moves it;
// advance() fires every timer that falls due on the way, in the order they fall
// due, so a test can check behaviour exactly at 7999 and 8001 ms without waiting.
class Clock
{
public:
    // Milliseconds on a monotonic scale (only differences mean anything).
    static qint64 now();
    // The wall-clock time of day, moved along with simulated time.
    static QTime timeOfDay();
    // The wall-clock time in milliseconds since 1970, moved along with
    // simulated time.
    static qint64 msecsSinceEpoch();

    // Runs `action` once after `ms` milliseconds, unless `context` is gone by then.
    static void singleShot(int ms, QObject *context, std::function<void()> action);

    // ---- simulated time (tests)
    // Switches simulated time on or off. Timers started before keep the kind of
    // time they were started with.
    static void setSimulated(bool on);
    static bool isSimulated();
    // Moves simulated time forwards, firing the timers that fall due in order.
    static void advance(qint64 ms);
    // Simulated timers waiting to fire.
    static int pendingTimers();
};

// A timer on the Clock's time; same use as a QTimer (single shot or repeating).
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { intervalMs = ms; }
    void setSingleShot(bool single) { singleShot = single; }

    void start();
    void start(int ms);
    void stop();
    bool isActive() const;

signals:
    void timeout();
    // A running timer was stopped.
    void stopped();

private:
    friend class Clock;
    void fireSimulated();

    QTimer realTimer;
    int intervalMs = 0;
    bool singleShot = false;
    bool simulatedActive = false;
    qint64 dueAt = 0;
    quint64 sequence = 0;
};
