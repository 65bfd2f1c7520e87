#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// Runs an action once, from inside the first event processing that finds the
// condition true: a test acts while the client waits in one of its loops (a
// build that yields, a call waiting for the service, a run between items).
class ActWhen : public QObject
{
public:
    ActWhen(std::function<bool()> condition, std::function<void()> action)
        : condition(std::move(condition))
        , action(std::move(action))
    {
        connect(&timer, &QTimer::timeout, this, [this]() {
            if (fired || !this->condition())
                return;
            fired = true;
            timer.stop();
            this->action();
        });
        timer.start(0);
    }

    bool fired = false;

private:
    std::function<bool()> condition;
    std::function<void()> action;
    QTimer timer;
};
