#include "NetworkWait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

NetworkWait::NetworkWait(int totalLimitMs, int idleLimitMs)
    : totalLimitMs(totalLimitMs)
    , idleLimitMs(idleLimitMs)
{ }

int NetworkWait::wait(QNetworkReply *reply) const
{
    if (reply->isFinished())
        return Finished;

    QElapsedTimer total;
    QElapsedTimer idle;
    total.start();
    idle.start();

    QEventLoop loop;
    QTimer watchdog;
    watchdog.setInterval(1);

    const QMetaObject::Connection finished
        = QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop] { loop.exit(Finished); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&idle] { idle.restart(); });
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        if (reply->isFinished())
            return;
        if (total.elapsed() > totalLimitMs || idle.elapsed() > idleLimitMs) {
            watchdog.stop();
            // abort() emits finished; the wait must still end as a time-out.
            QObject::disconnect(finished);
            reply->abort();
            loop.exit(TimedOut);
        }
    });

    watchdog.start();
    const int result = loop.exec();
    watchdog.stop();
    QObject::disconnect(finished);
    return result;
}
