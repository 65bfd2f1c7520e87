#include "NetworkWait.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace {

std::function<void(bool)> &windowWaitHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

// The waits under way on the application's thread, told to the handler as they
// go from none to some and back.
class WindowWait
{
public:
    WindowWait()
        : counted(QCoreApplication::instance()
                  && QThread::currentThread() == QCoreApplication::instance()->thread())
    {
        if (counted && waits++ == 0 && windowWaitHandler())
            windowWaitHandler()(true);
    }
    ~WindowWait()
    {
        if (counted && --waits == 0 && windowWaitHandler())
            windowWaitHandler()(false);
    }
    WindowWait(const WindowWait &) = delete;
    WindowWait &operator=(const WindowWait &) = delete;

private:
    static inline int waits = 0;
    const bool counted;
};

} // namespace

void NetworkWait::setWindowWaitHandler(std::function<void(bool waiting)> handler)
{
    windowWaitHandler() = std::move(handler);
}

NetworkWait::NetworkWait(int totalLimitMs, int idleLimitMs, qint64 maxBytes)
    : totalLimitMs(totalLimitMs)
    , idleLimitMs(idleLimitMs)
    , maxBytes(maxBytes)
{ }

int NetworkWait::wait(QNetworkReply *reply) const
{
    return wait(reply, Clock::now());
}

int NetworkWait::wait(QNetworkReply *reply, qint64 sentAt) const
{
    if (reply->isFinished())
        return Finished;

    qint64 lastData = sentAt;
    const WindowWait windowWait;

    QEventLoop loop;
    // The watchdog sleeps until the first moment at which a limit can be
    // exceeded (a millisecond past it, both limits being strict) instead of
    // polling; data arriving meanwhile moves the idle deadline, which the
    // watchdog finds when it wakes and then sleeps again for the rest.
    ClockTimer watchdog;
    watchdog.setSingleShot(true);
    auto armWatchdog = [&]() {
        const qint64 deadline = qMin(sentAt + totalLimitMs, lastData + idleLimitMs) + 1;
        watchdog.start(int(qMax<qint64>(deadline - Clock::now(), 0)));
    };

    const QMetaObject::Connection finished
        = QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop] { loop.exit(Finished); });
    // A reply that announces or brings more than the limit is cut off before it
    // fills the memory.
    auto tooLarge = [&]() {
        QObject::disconnect(finished);
        // Not from inside the reply's own header handling, which must finish
        // first; the reply is aborted as soon as that is done.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        loop.exit(TooLarge);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&]() {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > maxBytes && !reply->isFinished())
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 announced) {
        lastData = Clock::now();
        if (reply->isFinished() || (received <= maxBytes && announced <= maxBytes))
            return;
        tooLarge();
    });
    QObject::connect(&watchdog, &ClockTimer::timeout, &loop, [&] {
        if (reply->isFinished())
            return;
        const qint64 now = Clock::now();
        if (now - sentAt > totalLimitMs || now - lastData > idleLimitMs) {
            // abort() emits finished; the wait must still end as a time-out.
            QObject::disconnect(finished);
            reply->abort();
            loop.exit(TimedOut);
            return;
        }
        armWatchdog();
    });

    armWatchdog();
    // QThread::quit() and QCoreApplication::quit() end every loop of their
    // thread with 0, and a loop started after them returns -1 at once: neither
    // is the reply's own end.
    const int result = loop.exec();
    watchdog.stop();
    QObject::disconnect(finished);
    if (result == TimedOut || result == TooLarge)
        return result;
    return reply->isFinished() ? Finished : Interrupted;
}
