#include "ChangeSink.h"

#include "User.h"

#include <QDateTime>
#include <QRandomGenerator>

ChangeSink::~ChangeSink() = default;

ChangeRun::ChangeRun(const QString &runID)
    : previous(g_user.runID)
{
    if (!previous.isEmpty())
        return;
    outer = true;
    g_user.runID = runID.isEmpty() ? newRunID() : runID;
}

ChangeRun::~ChangeRun()
{
    if (outer)
        g_user.runID = previous;
}

QString ChangeRun::id() const
{
    return g_user.runID;
}

QString ChangeRun::newRunID()
{
    // Time first, so that run IDs sort as the runs started; then enough chance
    // that two runs of one millisecond differ.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz-"))
        + QString::number(QRandomGenerator::global()->generate() & 0xffffff, 16)
              .rightJustified(6, QLatin1Char('0'));
}
