#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Starts zonary-sandbox on 127.0.0.1 with a free port, a temporary database and the
// given seed, and stops it again when the object is destroyed. Request log lines go
// to a file in the temporary directory (see log()), so the sandbox never blocks on a
// full output pipe while a test is not reading it.
class SandboxProcess
{
public:
    explicit SandboxProcess(const QString &seed = QStringLiteral("demo"), const QStringList &extraArgs = {});
    ~SandboxProcess();

    SandboxProcess(const SandboxProcess &) = delete;
    SandboxProcess &operator=(const SandboxProcess &) = delete;

    // Uses this database file instead of a temporary one; call before start().
    void useDatabase(const QString &path) { m_dbPath = path; }

    // True once the port line (and, for the demo seed, the account lines) was read;
    // waits up to a minute and a half.
    bool start();
    quint16 port() const { return m_port; }
    // The HTTPS port when the extra arguments asked for one ("--tls-port"), else 0.
    quint16 tlsPort() const { return m_tlsPort; }
    // The sandbox's own CA file when it made its TLS certificate itself, else empty.
    QString tlsCa() const { return m_tlsCa; }
    QString baseUrl() const;
    QString dbPath() const;
    // The zones as PowerDNS's SQLite backend reads them (see PowerDnsServer).
    QString dnsDatabase() const { return dbPath() + QStringLiteral(".dns"); }
    QString demoEmail() const { return m_demoEmail; }
    QString demoPassword() const { return m_demoPassword; }

    // Runs an admin subcommand against the same database, e.g.
    // {"create-account", "--email", e, "--password", p}. Returns the exit code
    // (-1 when the program could not run); stdout goes to *output when given.
    int admin(const QStringList &args, QString *output = nullptr);

    // The request log written so far (one line per request).
    QString log() const;
    // Everything the process printed on stdout while starting.
    QString startupOutput() const { return m_startupOutput; }

private:
    bool readStartupLine(const QString &line);
    void stop();

    QString m_seed;
    QStringList m_extraArgs;
    QTemporaryDir m_dir;
    QString m_dbPath;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    QString m_tlsCa;
    QString m_demoEmail;
    QString m_demoPassword;
    QString m_startupOutput;
};
