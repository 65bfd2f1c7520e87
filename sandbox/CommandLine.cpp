/*
 * Turns the arguments of the service mode into the fields of CommandLine. Fields start with their
 * defaults and are overwritten in the order of the arguments, so the last of a repeated option
 * wins. Parsing stops at the first error, and what was read before it stays set.
 */
#include "CommandLine.h"

#include "Seed.h"

namespace {
// Accepts 0 to 65535, where 0 asks for a free port. *port is written even when the text is
// refused.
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
            // Parsing goes on after the help option, so a bad option behind it still makes parse
            // fail.
            help = true;
            continue;
        }
        // Every option other than help takes a value, so this also catches an unknown option in
        // last place.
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
        else if (option == QLatin1String("--qr-hold")) {
            qrHoldMs = value.toInt(&ok);
            // 0 is allowed for the hold time; the latency has its own test for negative numbers
            // below.
            ok = ok && qrHoldMs >= 0;
        } else {
            *error = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
        // latencyMs starts at 0, so it can be negative here only when --latency has just set it.
        if (!ok || latencyMs < 0) {
            *error = QStringLiteral("bad value for %1: %2").arg(option, value);
            return false;
        }
    }
    // Tested after the loop because the two may come in either order; both or neither is accepted.
    if (tlsCert.isEmpty() != tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    return true;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "usage: zonary-sandbox [--db FILE] [--host ADDR] [--port N] [--tls-port N [--tls-cert FILE --tls-key "
        "FILE]]\n"
        "                      [--seed demo|empty|large:N|records:N|bulk:N|search:N] [--latency MS] "
        "[--log FILE] [--qr-hold MS]\n"
        "       zonary-sandbox COMMAND --db FILE [options]   (run 'zonary-sandbox help' for the commands)\n"
        "Port 0 picks a free port. The first output line is port=<N>; with a seed that creates the demo\n"
        "account, demo-email=<e> and demo-password=<p> follow. With --tls-port, tls-port=<N> follows, and\n"
        "without --tls-cert/--tls-key also tls-ca=<file>: the sandbox's own CA (made on the first start,\n"
        "kept beside the database) for the client's ZONARY_EXTRA_CA_CERTS. --qr-hold is how long the QR\n"
        "status poll is held open before it answers 408 (default 25000).\n"
        "The zones are kept for PowerDNS's SQLite backend in FILE.dns beside the database (line\n"
        "dns-db=<file>); point pdns_server --launch=gsqlite3 --gsqlite3-database at it.\n");
}
