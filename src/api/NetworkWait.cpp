#include "NetworkWait.h"

#include "Clock.h"

#include <QEventLoop>
#include <QNetworkReply>

NetworkWait::NetworkWait(int totalLimitMs, int idleLimitMs)
    : totalLimitMs(totalLimitMs)
    , idleLimitMs(idleLimitMs)
{ }

int NetworkWait::wait(QNetworkReply *reply) const
{
    if (reply->isFinished())
        return Finished;

    const qint64 started = Clock::now();
    qint64 lastData = started;

    QEventLoop loop;
    // The watchdog sleeps until the first moment at which a limit can be
    // exceeded (a millisecond past it, both limits being strict) instead of
    // polling; data arriving meanwhile moves the idle deadline, which the
    // watchdog finds when it wakes and then sleeps again for the rest.
    ClockTimer watchdog;
    watchdog.setSingleShot(true);
    auto armWatchdog = [&]() {
        const qint64 deadline = qMin(started + totalLimitMs, lastData + idleLimitMs) + 1;
        watchdog.start(int(qMax<qint64>(deadline - Clock::now(), 0)));
    };

    const QMetaObject::Connection finished
        = QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop] { loop.exit(Finished); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&lastData] { lastData = Clock::now(); });
    QObject::connect(&watchdog, &ClockTimer::timeout, &loop, [&] {
        if (reply->isFinished())
            return;
        const qint64 now = Clock::now();
        if (now - started > totalLimitMs || now - lastData > idleLimitMs) {
            // abort() emits finished; the wait must still end as a time-out.
            QObject::disconnect(finished);
            reply->abort();
            loop.exit(TimedOut);
            return;
        }
        armWatchdog();
    });

    armWatchdog();
    const int result = loop.exec();
    watchdog.stop();
    QObject::disconnect(finished);
    return result;
}
