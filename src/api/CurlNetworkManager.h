#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <curl/curl.h>

class CurlReply;
class QSocketNotifier;

// The network manager of every request the client makes itself: GETs and POSTs
// over http and https go through libcurl's multi interface, driven by this
// thread's event loop (socket notifiers and one timer); anything else goes the
// usual way. The replies are ordinary QNetworkReplys, so whoever waits on one
// (NetworkWait, the login window's page fetches) cannot tell the difference.
//
// What libcurl gives the calls: proxies as set in the environment (http_proxy,
// https_proxy, all_proxy, no_proxy), connections kept between calls and checked
// for liveness before they are used again, TLS session reuse, and never a byte
// that arrived after one answer handed to the next.
//
// Calls stay stateless: no cookies, no cache, no credentials are kept, only idle
// connections (and TLS sessions), each reused for exactly the server and TLS rules
// it was opened with.
//
// A request marked as a change (see ChangeAttribute) is sent at most once: libcurl
// would send a request again on a new connection when a reused one fails before
// any answer, and for a change that is refused; the reply then tells through
// RequestSentAttribute whether the request had left when the exchange failed.
class CurlNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // Request attribute (bool): the request changes something at the service and
    // must never be sent twice. POSTs count as changes unless it says false.
    static constexpr QNetworkRequest::Attribute ChangeAttribute
        = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
    // Reply attribute (bool): the request had gone out on a connection when the
    // exchange ended; a failure after that leaves a change's outcome unknown.
    static constexpr QNetworkRequest::Attribute RequestSentAttribute
        = QNetworkRequest::Attribute(QNetworkRequest::User + 2);
    // Request attribute (QString): a PEM file of roots trusted for this https
    // request besides the system's (TlsPolicy sets it).
    static constexpr QNetworkRequest::Attribute ExtraRootsAttribute
        = QNetworkRequest::Attribute(QNetworkRequest::User + 3);
    // Request attribute (qlonglong): the most bytes of body a reply may bring;
    // more ends it with an error. Without it, defaultMaxReplyBytes.
    static constexpr QNetworkRequest::Attribute MaxBytesAttribute
        = QNetworkRequest::Attribute(QNetworkRequest::User + 4);
    // Request attribute (bool): the reply is made ready (its transfer set up) but
    // nothing is sent until release() is called for it. A reply deleted before
    // that sent nothing.
    static constexpr QNetworkRequest::Attribute HeldAttribute
        = QNetworkRequest::Attribute(QNetworkRequest::User + 5);

    static constexpr qint64 defaultMaxReplyBytes = 16 * 1024 * 1024;
    static constexpr int maxIdleConnections = 8;
    // A kept connection idle for this long or longer is not used again: servers
    // commonly close idle connections after 5 s, and a request sent just as the
    // server closes the connection is lost. (libcurl counts whole seconds past the
    // value, so 4 means "less than 5 s".) The manager applies the same rule on the
    // client's Clock, which tests can move.
    static constexpr long maxIdleSeconds = 4;

    explicit CurlNetworkManager(QObject *parent = nullptr);
    ~CurlNetworkManager() override;

    // Connections this manager opened so far (kept ones used again do not count).
    int connectionsOpened() const { return opened; }
    // Sends the request of a reply made with HeldAttribute; false (and nothing
    // done) for any other reply.
    static bool release(QNetworkReply *reply);
    // Closes the connections kept for later calls, as when the service they lead
    // to goes away (only while no request is under way).
    void closeIdleConnections();

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    friend class CurlReply;
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *manager, void *socketData);
    static int timerCallback(CURLM *multi, long timeoutMs, void *manager);
    static int socketOptionCallback(void *manager, curl_socket_t socket, curlsocktype purpose);

    void openMulti();
    void closeMulti();
    void watchSocket(curl_socket_t socket, int what);
    void dropUnusedWatches();
    void act(curl_socket_t socket, int events);
    void finishTransfers();
    void start(CurlReply *reply);
    void stop(CurlReply *reply);

    CURLM *multi = nullptr;
    CURLSH *share = nullptr;
    // libcurl's own schedule (its connect and transfer steps), on real time as
    // libcurl measures it. The limits the client puts on a call are NetworkWait's,
    // on the Clock.
    QTimer timer;
    QHash<curl_socket_t, Watch> watches;
    QSet<CurlReply *> running;
    // Replies that hold a libcurl handle: running, held, or finished and letting
    // theirs go at the next turn of the event loop.
    QSet<CurlReply *> holding;
    // When the last transfer to each server (scheme, host and port) ended, on the
    // client's Clock.
    QHash<QString, qint64> idleSince;
    int opened = 0;
    bool acting = false;
};
