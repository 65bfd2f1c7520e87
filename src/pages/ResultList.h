#pragma once

#include "User.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

class QTextEdit;

namespace ResultList {

// Appends one line to a success or failure list as plain text: a name or a
// server's message that looks like markup is shown as it is. The newest line
// stays in view. Inside a Deferred scope for the list, the line may be shown a
// little later (see there); otherwise it is shown at once.
void appendLine(QTextEdit *list, const QString &line);

// While a run adds a line per item, laying out and painting each line on its own
// costs more than the item's call to the service (about 2 ms against 0.4 ms on X).
// While an object of this class lives, the lines of its lists are shown as they
// come when the last showing was at least IntervalMs ago, else together with
// the next ones, at most IntervalMs later (on the Clock); every line is shown
// when the object goes, whichever way the run ends. Lines keep their order.
class Deferred
{
public:
    static constexpr int IntervalMs = 100;

    explicit Deferred(const QList<QTextEdit *> &lists);
    ~Deferred();
    Deferred(const Deferred &) = delete;
    Deferred &operator=(const Deferred &) = delete;

private:
    QList<QPointer<QTextEdit>> lists;
};

// What a result line says of the call that just failed: the error, and for a
// change whose connection failed after it was sent, that it may have been carried
// out all the same.
inline QString failureText()
{
    if (!g_user.lastInDoubt)
        return g_user.lastError;
    return QCoreApplication::translate("ResultList", "结果未知") + QStringLiteral(": ") + g_user.lastError;
}

} // namespace ResultList
