#pragma once

#include "HttpResponseParser.h"

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <optional>

class KeepAliveNetworkManager;
class QTcpSocket;

// One POST or GET over a connection of KeepAliveNetworkManager, as a QNetworkReply: the
// same signals in the same order (metaDataChanged, readyRead and
// downloadProgress as data arrives, errorOccurred, finished) and the same error
// codes as the manager's own replies, so that whoever waits on it cannot tell
// the difference. It lives on the thread that made it and needs no other.
class KeepAliveReply : public QNetworkReply
{
    Q_OBJECT

public:
    // `method` is "POST" (with `body`) or "GET" (without).
    KeepAliveReply(KeepAliveNetworkManager *manager, const QByteArray &method, const QNetworkRequest &request,
                   const QByteArray &body);
    ~KeepAliveReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    // Everything received and not read yet, handed over without a copy.
    QByteArray takeReceived();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void start();
    void openConnection();
    void sendRequest();
    void readResponse();
    void announceHead();
    void connectionEnded();
    void socketFailed(QAbstractSocket::SocketError error);
    void completeExchange();
    void failExchange(NetworkError error, const QString &text);
    void releaseConnection(bool keep);
    bool retryOnNewConnection();

    QPointer<KeepAliveNetworkManager> manager;
    QPointer<QTcpSocket> socket;
    // Only for https: making a TLS configuration loads the TLS library.
    std::optional<QSslConfiguration> tls;
    QByteArray wireRequest;
    bool constructing = false;
    bool closeAfterwards = false;
    bool connectionReused = false;
    bool retried = false;
    qint64 bytesReceived = 0;
    HttpResponseParser parser;
    bool headAnnounced = false;
    QByteArray received;
};
