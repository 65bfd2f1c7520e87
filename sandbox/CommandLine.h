#pragma once

#include <QString>
#include <QStringList>

// Options of the service mode:
//   zonary-sandbox [--db FILE] [--host ADDR] [--port N] [--tls-port N [--tls-cert FILE --tls-key FILE]]
//                  [--seed demo|empty|large:N] [--latency MS] [--log FILE] [--qr-hold MS]
// Without --tls-cert and --tls-key the TLS port uses the sandbox's own CA and
// server certificate, kept beside the database.
struct CommandLine
{
    QString dbPath = QStringLiteral("zonary-sandbox.db");
    QString host = QStringLiteral("127.0.0.1");
    int port = ZONARY_SANDBOX_PORT;
    int tlsPort = -1;
    QString tlsCert;
    QString tlsKey;
    QString seed = QStringLiteral("demo");
    int latencyMs = 0;
    QString logPath;
    int qrHoldMs = 25000;
    bool help = false;

    // False with a reason in *error for unknown options or bad values.
    bool parse(const QStringList &args, QString *error);
    static QString usage();
};
