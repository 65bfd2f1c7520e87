#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <curl/curl.h>

class CurlNetworkManager;

// One GET or POST of CurlNetworkManager, as a QNetworkReply: the same signals in
// the same order as the manager's own replies (metaDataChanged once the head is
// in, readyRead and downloadProgress as the body arrives, errorOccurred,
// finished) and the same error codes, emitted from the event loop and never from
// inside libcurl, so that a slot may wait, abort or delete the reply.
class CurlReply : public QNetworkReply
{
    Q_OBJECT

public:
    // `method` is "POST" (with `body`) or "GET" (without).
    CurlReply(CurlNetworkManager *manager, const QByteArray &method, const QNetworkRequest &request,
              const QByteArray &body);
    ~CurlReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    // Everything received and not read yet, handed over without a copy.
    QByteArray takeReceived();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    friend class CurlNetworkManager;

    static size_t headerCallback(char *data, size_t size, size_t count, void *reply);
    static size_t writeCallback(char *data, size_t size, size_t count, void *reply);
    static int prerequestCallback(void *reply, char *serverAddress, char *localAddress, int serverPort,
                                  int localPort);

    void configure(const QByteArray &method, const QNetworkRequest &request);
    // Hands what libcurl delivered since the last time to whoever listens.
    void deliver();
    // The transfer ended with `result` (called by the manager, outside libcurl).
    void transferDone(CURLcode result);
    void fail(NetworkError error, const QString &text);
    void detach();
    NetworkError errorFor(CURLcode result) const;

    CurlNetworkManager *manager = nullptr;
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    QByteArray body;
    QByteArray extraRoots;
    bool change = false;
    bool held = false;
    // The server the request goes to: scheme://host:port.
    QString origin;
    int attempts = 0;
    qint64 maxBytes = 0;

    // Filled by libcurl's callbacks, handed on by deliver().
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool headComplete = false;
    bool headAnnounced = false;
    bool overLimit = false;
    qint64 announcedLength = -1;
    qint64 bodyBytes = 0;
    qint64 bodyBytesAnnounced = -1;
    QByteArray arrived;
    QByteArray received;
};
