#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PowerDNS authoritative server for a test: pdns_server with the SQLite backend
// on a database file (the sandbox's served zones), on 127.0.0.1 and a free port,
// with its configuration and control socket in a temporary directory, without the
// guardian and without changing user, so that it runs unprivileged. Caches are off:
// every query reads the database. Stopped when the object is destroyed.
class PowerDnsServer
{
public:
    explicit PowerDnsServer(const QString &database);
    ~PowerDnsServer();

    PowerDnsServer(const PowerDnsServer &) = delete;
    PowerDnsServer &operator=(const PowerDnsServer &) = delete;

    // True once the server listens (it said so in its log); tries a few free ports.
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    // "127.0.0.1:PORT", as ZONARY_DNS_SERVERS lists servers.
    QString address() const;
    QString log() const;

    // The pdns_server program, or empty when it is not installed.
    static QString program();

private:
    bool startOn(quint16 port);

    QString m_database;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
