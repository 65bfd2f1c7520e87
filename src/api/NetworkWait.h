#pragma once

#include <QtGlobal>
#include <functional>

class QNetworkReply;

// Waits for a network reply in a nested event loop on the calling thread, so the
// caller blocks while events (timers, clicks, other handlers) keep running. A
// watchdog on the Clock aborts the reply when the whole exchange takes more than
// the total limit or when no data arrived for more than the idle limit (each
// download-progress notification restarts the idle clock). Both limits are
// strict: exactly the limit is still fine.
class NetworkWait
{
public:
    enum Result { Finished = 0, TimedOut = 2, TooLarge = 3, Interrupted = 4 };

    static constexpr int defaultTotalLimitMs = 12000;
    static constexpr int defaultIdleLimitMs = 8000;
    // No reply of the service comes near this: the largest, a zone of 999
    // records with long values, is about 1.5 MB.
    static constexpr qint64 defaultMaxBytes = 16 * 1024 * 1024;

    explicit NetworkWait(int totalLimitMs = defaultTotalLimitMs, int idleLimitMs = defaultIdleLimitMs,
                         qint64 maxBytes = defaultMaxBytes);

    // Returns Finished when the reply finished on its own, TimedOut when the
    // watchdog aborted it, TooLarge when it was aborted for announcing or
    // bringing more than the byte limit, Interrupted when the thread's or the
    // program's event loops were told to end before the reply did (the reply is
    // then still open: its answer, if any, is unknown). Both limits count from `sentAt` (Clock
    // time), when the request left; without it, from now.
    int wait(QNetworkReply *reply) const;
    int wait(QNetworkReply *reply, qint64 sentAt) const;

    // Told, on the application's thread, when its waits begin (true: the first
    // of them) and end (false: the last of them), so that work in the
    // background can give way to the window's calls. Waits on other threads
    // do not count. An empty function for none.
    static void setWindowWaitHandler(std::function<void(bool waiting)> handler);

private:
    int totalLimitMs;
    int idleLimitMs;
    qint64 maxBytes;
};
