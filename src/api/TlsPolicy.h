#pragma once

class QNetworkRequest;
class QString;

// The TLS rules of every HTTPS request the client makes: TLS 1.2 or later, the
// server's certificate and name verified against the system's trusted roots plus
// the extra roots of the deployment setting (a PEM file), and no certificate error
// ever ignored. CurlNetworkManager carries them out; this says which extra roots
// a request trusts.
class TlsPolicy
{
public:
    // Gives an https request the deployment's extra roots; other requests are
    // left alone.
    static void apply(QNetworkRequest &request);

    // The extra roots the requests made from now on trust (empty: none).
    static QString extraRootsFile();

    // Replaces the extra roots of the deployment setting for the requests made from
    // now on (verification itself stays on). For a process that learns its
    // service's CA only after start, such as a test that starts the service.
    static void useExtraRoots(const QString &extraCaFile);
};
