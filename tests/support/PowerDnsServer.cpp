#include "PowerDnsServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>

namespace {
constexpr int StartTimeoutMs = 60000;
// Another process can take a port between freePort() and the server's own bind, so a failed start
// is repeated on a new one.
constexpr int PortAttempts = 5;

// A port that is free for both UDP and TCP on 127.0.0.1 right now.
quint16 freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress(QHostAddress::LocalHost), 0))
            continue;
        QTcpServer tcp;
        // The UDP socket still holds the number while TCP tries it. Both are released on return,
        // so the port is free but not reserved.
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}
} // namespace

PowerDnsServer::PowerDnsServer(const QString &database)
    : m_database(database)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("pdns.log")));
}

PowerDnsServer::~PowerDnsServer()
{
    stop();
}

QString PowerDnsServer::program()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("pdns_server"));
    // The sbin directories are often not on an ordinary user's PATH.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("pdns_server"),
            { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin") });
    return found;
}

QString PowerDnsServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString PowerDnsServer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("pdns.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool PowerDnsServer::start()
{
    if (!m_dir.isValid() || program().isEmpty())
        return false;
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        const quint16 port = freePort();
        if (port != 0 && startOn(port)) {
            // Stored only on success, so address() is meaningful only after start() has returned
            // true.
            m_port = port;
            return true;
        }
    }
    return false;
}

bool PowerDnsServer::startOn(quint16 port)
{
    // An earlier attempt may have timed out with its process still running. Its log goes too, or
    // an old ready message would pass for the new server's.
    stop();
    QFile::remove(m_dir.filePath(QStringLiteral("pdns.log")));
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("pdns.log")));
    // An empty pdns.conf, so that no system-wide configuration is read.
    QFile config(m_dir.filePath(QStringLiteral("pdns.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.close();
    m_process.setProgram(program());
    // Without guardian and daemon mode the server stays the direct child that stop() can end. The
    // cache times of zero let changes in the database show in the next answer.
    m_process.setArguments(
        { QStringLiteral("--config-dir=") + m_dir.path(), QStringLiteral("--socket-dir=") + m_dir.path(),
          QStringLiteral("--guardian=no"), QStringLiteral("--daemon=no"), QStringLiteral("--disable-syslog"),
          QStringLiteral("--write-pid=no"), QStringLiteral("--local-address=127.0.0.1"),
          QStringLiteral("--local-port=%1").arg(port), QStringLiteral("--launch=gsqlite3"),
          QStringLiteral("--gsqlite3-database=") + m_database, QStringLiteral("--cache-ttl=0"),
          QStringLiteral("--query-cache-ttl=0"), QStringLiteral("--negquery-cache-ttl=0"),
          QStringLiteral("--zone-cache-refresh-interval=0"), QStringLiteral("--security-poll-suffix="),
          QStringLiteral("--webserver=no"), QStringLiteral("--api=no") });
    m_process.start(QIODevice::ReadOnly);
    if (!m_process.waitForStarted(StartTimeoutMs))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < StartTimeoutMs) {
        if (log().contains(QLatin1String("ready to distribute questions")))
            return true;
        // This is also the pause between two looks at the log. True means the process has exited,
        // for instance because the port was taken, so waiting longer is pointless.
        if (m_process.waitForFinished(50))
            return false;
    }
    return false;
}

void PowerDnsServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // The server gets ten seconds to leave in order before it is killed; the second wait lets
    // QProcess collect it.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}
