#pragma once

// A TCP relay on 127.0.0.1 that gives loopback the delay of a network: every
// piece of data waits `oneWayMs` in each direction, and a new connection's first
// bytes wait one more round trip (the handshake that loopback completes at once).
// It runs on a thread of its own, so that the parent's waits do not hold it up.
// (This kernel has no netem.)
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <memory>

class LatencyRelay : public QObject
{
public:
    LatencyRelay(quint16 upstream, int oneWayMs)
        : upstream(upstream)
        , oneWayMs(oneWayMs)
    {
        thread.start();
        moveToThread(&thread);
        QMetaObject::invokeMethod(
            this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~LatencyRelay() override
    {
        QMetaObject::invokeMethod(
            this, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    quint16 port() const { return listening; }

private:
    void listen()
    {
        server = new QTcpServer;
        server->listen(QHostAddress::LocalHost, 0);
        listening = server->serverPort();
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server->nextPendingConnection())
                relay(client);
        });
    }

    void relay(QTcpSocket *client)
    {
        client->setParent(server);
        auto *service = new QTcpSocket(client);
        service->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        service->connectToHost(QHostAddress::LocalHost, upstream);
        // The handshake's round trip, before anything of the client's arrives.
        auto started = std::make_shared<QElapsedTimer>();
        started->start();
        const int roundTrip = 2 * oneWayMs;
        QPointer<QTcpSocket> to = service;
        QPointer<QTcpSocket> back = client;
        connect(client, &QTcpSocket::readyRead, this, [=] {
            const QByteArray data = client->readAll();
            const qint64 wait = qMax<qint64>(oneWayMs, roundTrip + oneWayMs - started->elapsed());
            later(int(wait), [to, data] {
                if (to)
                    to->write(data);
            });
        });
        connect(service, &QTcpSocket::readyRead, this, [=] {
            const QByteArray data = service->readAll();
            later(oneWayMs, [back, data] {
                if (back)
                    back->write(data);
            });
        });
        connect(service, &QTcpSocket::disconnected, this, [=] {
            later(oneWayMs, [back] {
                if (back)
                    back->disconnectFromHost();
            });
        });
        connect(client, &QTcpSocket::disconnected, this, [=] {
            later(oneWayMs, [to, back] {
                if (to)
                    to->disconnectFromHost();
                if (back)
                    back->deleteLater();
            });
        });
    }

    template <typename F> void later(int ms, F action)
    {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [timer, action] {
            action();
            timer->deleteLater();
        });
        timer->start(ms);
    }

    quint16 upstream;
    int oneWayMs;
    quint16 listening = 0;
    QTcpServer *server = nullptr;
    QThread thread;
};
