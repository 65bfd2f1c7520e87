/*
 * Writes result lines into text lists, at once or in batches. A Deferred object gives each list a
 * PendingLines child; appendLine looks for that child and hands it the line, or writes directly
 * when there is none. The destructor shows what is left and removes the child.
 */
#include "ResultList.h"

#include "Clock.h"

#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <limits>
#include <utility>

namespace ResultList {

namespace {

// The lines of one list waiting to be shown, while a Deferred scope holds it.
class PendingLines : public QObject
{
public:
    explicit PendingLines(QTextEdit *list)
        : QObject(list)
        , list(list)
    {
        setObjectName(QStringLiteral("zonaryPendingLines"));
        timer.setSingleShot(true);
        QObject::connect(&timer, &ClockTimer::timeout, this, &PendingLines::show);
    }

    static PendingLines *of(const QTextEdit *list)
    {
        // The class has no Q_OBJECT, so the type argument matches any QObject child; the name is
        // what singles out the right one.
        return list->findChild<PendingLines *>(QStringLiteral("zonaryPendingLines"),
                                               Qt::FindDirectChildrenOnly);
    }

    void add(const QString &line)
    {
        lines.append(line);
        if (timer.isActive())
            return;
        // With the last showing 30 ms ago, the timer gets the remaining 70 ms, and lines added
        // meanwhile join that batch.
        const qint64 since = Clock::now() - shownAt;
        if (since >= Deferred::IntervalMs)
            show();
        else
            timer.start(int(Deferred::IntervalMs - since));
    }

    void show()
    {
        timer.stop();
        if (lines.isEmpty())
            return;
        writeLines(list, std::exchange(lines, QStringList()));
        shownAt = Clock::now();
    }

    static void writeLines(QTextEdit *list, const QStringList &lines)
    {
        QTextCursor cursor(list->document());
        // One edit: the document is laid out once for all the lines.
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        for (const QString &line : lines) {
            // An empty document already has one block, so the first line goes into it without a
            // blank line above.
            if (!list->document()->isEmpty())
                cursor.insertBlock();
            cursor.insertText(line);
        }
        cursor.endEditBlock();
        if (QScrollBar *bar = list->verticalScrollBar())
            bar->setValue(bar->maximum());
    }

private:
    QTextEdit *list;
    QStringList lines;
    ClockTimer timer;
    // Far enough in the past to show the first line at once; halving the minimum keeps the
    // subtraction in add from overflowing.
    qint64 shownAt = std::numeric_limits<qint64>::min() / 2;
};

} // namespace

void appendLine(QTextEdit *list, const QString &line)
{
    if (!list)
        return;
    if (PendingLines *pending = PendingLines::of(list))
        pending->add(line);
    else
        PendingLines::writeLines(list, { line });
}

Deferred::Deferred(const QList<QTextEdit *> &lists)
{
    for (QTextEdit *list : lists) {
        // A list already held by an outer scope is left to it, so the inner scope's end does not
        // stop the batching.
        if (list && !PendingLines::of(list)) {
            new PendingLines(list);
            this->lists.append(list);
        }
    }
}

Deferred::~Deferred()
{
    for (const QPointer<QTextEdit> &list : qAsConst(lists)) {
        if (!list)
            continue;
        if (PendingLines *pending = PendingLines::of(list)) {
            pending->show();
            delete pending;
        }
    }
}

} // namespace ResultList
