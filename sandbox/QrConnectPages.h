#pragma once

#include <QString>
#include <atomic>

namespace httplib {
class Server;
}

class Database;
class RequestLog;

// The imitated open platform's QR sign-in: the QR-connect page the client scrapes,
// the QR picture, the status long-poll (HTTPS only) and the pages that play the
// phone (scan, then confirm or cancel).
class QrConnectPages
{
public:
    static constexpr int DefaultHoldMs = 25000;

    QrConnectPages(Database &db, RequestLog &log, int holdMs);

    // The pages on the plain port; the TLS port given here is where the page sends
    // its poll. Without a TLS port the QR-connect page says QR sign-in is off.
    void installPages(httplib::Server &http, int tlsPort);
    // The status poll, on the TLS port.
    void installPoll(httplib::Server &tls);

    // Lets held polls end at once (the server is stopping).
    void stop() { m_stopping = true; }

private:
    Database &m_db;
    RequestLog &m_log;
    int m_holdMs;
    int m_tlsPort = -1;
    std::atomic<bool> m_stopping { false };
};
