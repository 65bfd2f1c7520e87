#include "CurlNetworkManager.h"

#include "Clock.h"
#include "CurlReply.h"

#include <QBuffer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <utility>

namespace {

// Refuses every cookie, so that no call carries state from an earlier one (for
// the requests that still go Qt's own way).
class NoCookies : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// libcurl's memory is overwritten before it is freed: its buffers hold the
// requests as sent, sign-in passwords among them, and freed memory stays in a
// crash dump until something else takes its place.
void wipingFree(void *block)
{
    if (!block)
        return;
    explicit_bzero(block, malloc_usable_size(block));
    free(block);
}

void *wipingRealloc(void *block, size_t size)
{
    if (!block)
        return malloc(size);
    void *moved = malloc(size ? size : 1);
    if (!moved)
        return nullptr;
    memcpy(moved, block, qMin(size, malloc_usable_size(block)));
    wipingFree(block);
    return moved;
}

char *wipingStrdup(const char *text)
{
    const size_t size = strlen(text) + 1;
    auto *copy = static_cast<char *>(malloc(size));
    if (copy)
        memcpy(copy, text, size);
    return copy;
}

void initialiseLibrary()
{
    static const bool done = [] {
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, malloc, wipingFree, wipingRealloc, wipingStrdup, calloc);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

CurlNetworkManager::CurlNetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    setCookieJar(new NoCookies);
    initialiseLibrary();
    openMulti();
    // TLS sessions and name look-ups are shared by the transfers of this manager
    // (its connections are shared by the multi handle itself).
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);

    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

void CurlNetworkManager::openMulti()
{
    multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlNetworkManager::socketCallback);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlNetworkManager::timerCallback);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, long(maxIdleConnections));
}

void CurlNetworkManager::closeMulti()
{
    curl_multi_cleanup(multi);
    multi = nullptr;
    timer.stop();
    for (const Watch &watch : qAsConst(watches)) {
        delete watch.read;
        delete watch.write;
    }
    watches.clear();
}

void CurlNetworkManager::closeIdleConnections()
{
    // The kept connections live in the multi handle: with no transfer running, a
    // new handle takes its place.
    if (!running.isEmpty() || acting)
        return;
    closeMulti();
    openMulti();
    idleSince.clear();
}

CurlNetworkManager::~CurlNetworkManager()
{
    // The replies are children of this manager and go with it; those still
    // holding a libcurl handle (running, held, or finished a moment ago) let it
    // go first, while this manager is whole.
    const QSet<CurlReply *> left = holding;
    for (CurlReply *reply : left)
        reply->detach();
    closeMulti();
    curl_share_cleanup(share);
}

QNetworkReply *CurlNetworkManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                 QIODevice *outgoingData)
{
    if (!isHttp(request.url()))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    if (operation == PostOperation) {
        QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
        // The caller's buffer is let go at once, so that the caller can overwrite
        // what may be a secret (see wipeSecret) once it is the last holder.
        if (auto *buffer = qobject_cast<QBuffer *>(outgoingData)) {
            buffer->close();
            buffer->setData(QByteArray());
        }
        return new CurlReply(this, "POST", request, std::move(body));
    }
    if (operation == GetOperation)
        return new CurlReply(this, "GET", request, QByteArray());
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

void CurlNetworkManager::start(CurlReply *reply)
{
    // A kept connection idle for too long is not used again (see maxIdleSeconds):
    // with nothing under way, the kept ones are closed and a new one is opened.
    const auto idle = idleSince.constFind(reply->origin);
    if (idle != idleSince.cend() && Clock::now() - *idle >= (maxIdleSeconds + 1) * 1000 && running.isEmpty()
        && !acting)
        closeIdleConnections();
    running.insert(reply);
    curl_multi_add_handle(multi, reply->easy);
    // The request goes out now, on a kept connection when there is one, rather
    // than at the next turn of the event loop, after whatever else is waiting
    // there (a paint, a prepared row). What this turn of libcurl finished is
    // handed on from the event loop as always, never to a reply still being made.
    if (acting)
        return;
    acting = true;
    int stillRunning = 0;
    curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &stillRunning);
    acting = false;
    QMetaObject::invokeMethod(this, &CurlNetworkManager::finishTransfers, Qt::QueuedConnection);
}

bool CurlNetworkManager::release(QNetworkReply *reply)
{
    auto *held = qobject_cast<CurlReply *>(reply);
    if (!held || !held->held || !held->manager || !held->easy)
        return false;
    held->held = false;
    held->manager->start(held);
    return true;
}

void CurlNetworkManager::stop(CurlReply *reply)
{
    if (!running.remove(reply))
        return;
    curl_multi_remove_handle(multi, reply->easy);
}

int CurlNetworkManager::socketCallback(CURL *, curl_socket_t socket, int what, void *manager, void *)
{
    static_cast<CurlNetworkManager *>(manager)->watchSocket(socket, what);
    return 0;
}

int CurlNetworkManager::timerCallback(CURLM *, long timeoutMs, void *manager)
{
    auto *self = static_cast<CurlNetworkManager *>(manager);
    if (timeoutMs < 0)
        self->timer.stop();
    else
        self->timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

int CurlNetworkManager::socketOptionCallback(void *manager, curl_socket_t, curlsocktype purpose)
{
    if (purpose == CURLSOCKTYPE_IPCXN)
        ++static_cast<CurlNetworkManager *>(manager)->opened;
    return CURL_SOCKOPT_OK;
}

void CurlNetworkManager::watchSocket(curl_socket_t socket, int what)
{
    // The notifiers of a descriptor stay (switched off) when libcurl stops
    // watching it, such as while its connection waits for the next call: making
    // and dropping two notifiers for every call costs more than the call's own
    // work. A notifier only names a descriptor number, so one that is closed and
    // opened again for another connection is served by the same notifiers. This
    // runs inside libcurl, possibly on behalf of the very notifier that fired, so
    // nothing is deleted here.
    Watch &watch = watches[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    auto setUp
        = [this, socket](QSocketNotifier *&notifier, QSocketNotifier::Type type, bool wanted, int event) {
              if (!wanted) {
                  if (notifier)
                      notifier->setEnabled(false);
                  return;
              }
              if (!notifier) {
                  notifier = new QSocketNotifier(socket, type, this);
                  connect(notifier, &QSocketNotifier::activated, this,
                          [this, socket, event] { act(socket, event); });
              }
              notifier->setEnabled(true);
          };
    setUp(watch.read, QSocketNotifier::Read, what != CURL_POLL_REMOVE && wantRead, CURL_CSELECT_IN);
    setUp(watch.write, QSocketNotifier::Write, what != CURL_POLL_REMOVE && wantWrite, CURL_CSELECT_OUT);
    if (what == CURL_POLL_REMOVE && watches.size() > maxIdleConnections * 4)
        QMetaObject::invokeMethod(this, &CurlNetworkManager::dropUnusedWatches, Qt::QueuedConnection);
}

void CurlNetworkManager::dropUnusedWatches()
{
    for (auto it = watches.begin(); it != watches.end();) {
        const bool used = (it->read && it->read->isEnabled()) || (it->write && it->write->isEnabled());
        if (used) {
            ++it;
            continue;
        }
        delete it->read;
        delete it->write;
        it = watches.erase(it);
    }
}

void CurlNetworkManager::act(curl_socket_t socket, int events)
{
    // A slot run by a reply's signal may wait in an event loop of its own, where
    // the notifiers fire again: libcurl is called again only once it returned.
    if (acting) {
        QMetaObject::invokeMethod(
            this, [this, socket, events] { act(socket, events); }, Qt::QueuedConnection);
        return;
    }
    acting = true;
    int stillRunning = 0;
    curl_multi_socket_action(multi, socket, events, &stillRunning);
    acting = false;
    finishTransfers();
}

void CurlNetworkManager::finishTransfers()
{
    // What libcurl did is handed to the replies only now, outside libcurl: their
    // signals may run any code, including another wait.
    QList<QPointer<CurlReply>> touched;
    QList<QPair<QPointer<CurlReply>, CURLcode>> done;
    for (CurlReply *reply : qAsConst(running))
        touched.append(reply);
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlReply *reply = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &reply);
        if (reply)
            done.append({ reply, message->data.result });
    }
    for (const QPointer<CurlReply> &reply : qAsConst(touched)) {
        if (reply && !reply->isFinished())
            reply->deliver();
    }
    for (const auto &entry : qAsConst(done)) {
        if (!entry.first)
            continue;
        idleSince.insert(entry.first->origin, Clock::now());
        if (!entry.first->isFinished())
            entry.first->transferDone(entry.second);
    }
}
