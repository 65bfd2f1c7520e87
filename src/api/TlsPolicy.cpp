#include "TlsPolicy.h"

#include "Deployment.h"

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>

QSslConfiguration TlsPolicy::configuration(const QString &extraCaFile)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Without extra roots the system's roots are left as Qt finds them: looked up
    // when a chain needs one. Reading them all takes a good tenth of a second on
    // the GUI thread at the first HTTPS request.
    if (extraCaFile.isEmpty())
        return config;
    // Setting CA certificates replaces the system's roots, so both are set together.
    config.setCaCertificates(
        QSslConfiguration::systemCaCertificates()
        + QSslCertificate::fromPath(extraCaFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString));
    return config;
}

namespace {
QSslConfiguration &deployed()
{
    static QSslConfiguration config = TlsPolicy::configuration(Deployment::get().extraCaCertsFile);
    return config;
}
} // namespace

void TlsPolicy::apply(QNetworkRequest &request)
{
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    request.setSslConfiguration(deployed());
}

void TlsPolicy::useExtraRoots(const QString &extraCaFile)
{
    deployed() = configuration(extraCaFile);
}
