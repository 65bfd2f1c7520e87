#include "CommandLine.h"

#include "Seed.h"

namespace {
bool readPort(const QString &text, int *port)
{
    bool ok = false;
    *port = text.toInt(&ok);
    return ok && *port >= 0 && *port <= 65535;
}
} // namespace

bool CommandLine::parse(const QStringList &args, QString *error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args.at(i);
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("missing value for %1").arg(option);
            return false;
        }
        const QString value = args.at(++i);
        bool ok = true;
        if (option == QLatin1String("--db"))
            dbPath = value;
        else if (option == QLatin1String("--host"))
            host = value;
        else if (option == QLatin1String("--port"))
            ok = readPort(value, &port);
        else if (option == QLatin1String("--tls-port"))
            ok = readPort(value, &tlsPort);
        else if (option == QLatin1String("--tls-cert"))
            tlsCert = value;
        else if (option == QLatin1String("--tls-key"))
            tlsKey = value;
        else if (option == QLatin1String("--seed"))
            ok = Seed::isValid(seed = value);
        else if (option == QLatin1String("--latency"))
            latencyMs = value.toInt(&ok);
        else if (option == QLatin1String("--log"))
            logPath = value;
        else {
            *error = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
        if (!ok || latencyMs < 0) {
            *error = QStringLiteral("bad value for %1: %2").arg(option, value);
            return false;
        }
    }
    if (tlsPort >= 0 && (tlsCert.isEmpty() || tlsKey.isEmpty())) {
        *error = QStringLiteral("--tls-port needs --tls-cert and --tls-key");
        return false;
    }
    return true;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "usage: zonary-sandbox [--db FILE] [--host ADDR] [--port N] [--tls-port N --tls-cert FILE --tls-key "
        "FILE]\n"
        "                      [--seed demo|empty|large:N|records:N] [--latency MS] [--log FILE]\n"
        "       zonary-sandbox COMMAND --db FILE [options]   (run 'zonary-sandbox help' for the commands)\n"
        "Port 0 picks a free port. The first output line is port=<N>; with a seed that creates the demo\n"
        "account, demo-email=<e> and demo-password=<p> follow.\n");
}
