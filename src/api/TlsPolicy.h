#pragma once

#include <QSslConfiguration>

class QNetworkRequest;
class QString;

// The TLS rules of every HTTPS request the client makes: TLS 1.2 or later, the
// server certificate verified against the system's trusted roots plus the extra
// roots of the deployment setting (a PEM file), and no SSL error ever ignored.
class TlsPolicy
{
public:
    // Applies the rules when the request's URL uses https; other requests are
    // left alone.
    static void apply(QNetworkRequest &request);

    // The configuration of the rules with the roots of `extraCaFile` (PEM; none
    // when empty) trusted besides the system's.
    static QSslConfiguration configuration(const QString &extraCaFile);

    // Replaces the extra roots of the deployment setting for the requests made from
    // now on (verification itself stays on). For a process that learns its
    // service's CA only after start, such as a test that starts the service.
    static void useExtraRoots(const QString &extraCaFile);
};
