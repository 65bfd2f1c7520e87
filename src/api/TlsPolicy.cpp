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
    // Setting CA certificates replaces the system list, so both are set together.
    QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    if (!extraCaFile.isEmpty())
        roots
            += QSslCertificate::fromPath(extraCaFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    config.setCaCertificates(roots);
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
