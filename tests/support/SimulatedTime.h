#pragma once

#include "Clock.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

// Switches the client's clock to simulated time for as long as it lives: time
// stands still until the test moves it, and timers fire exactly when they fall
// due. Create it before the objects whose timers should follow it.
class SimulatedTime
{
public:
    SimulatedTime() { Clock::setSimulated(true); }
    ~SimulatedTime() { Clock::setSimulated(false); }
    SimulatedTime(const SimulatedTime &) = delete;
    SimulatedTime &operator=(const SimulatedTime &) = delete;

    // Moves time on and lets the events that the fired timers posted run.
    static void advance(qint64 ms)
    {
        Clock::advance(ms);
        QCoreApplication::processEvents();
    }

    // A state observed over time: each entry is the simulated millisecond (from
    // the start of the recording) at which the state took a new value, and that
    // value. The first entry is the state at 0 ms.
    using Changes = QList<QPair<qint64, QString>>;

    // Advances one millisecond at a time for `durationMs`, sampling `state`
    // after every step.
    static Changes record(const std::function<QString()> &state, qint64 durationMs,
                          const std::function<void(qint64)> &at = {})
    {
        advance(0); // what is due now
        Changes changes;
        changes.append({ 0, state() });
        for (qint64 t = 1; t <= durationMs; ++t) {
            advance(1);
            if (at)
                at(t);
            const QString now = state();
            if (now != changes.last().second)
                changes.append({ t, now });
        }
        return changes;
    }
};
