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

void TlsPolicy::apply(QNetworkRequest &request)
{
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    static const QSslConfiguration deployed = configuration(Deployment::get().extraCaCertsFile);
    request.setSslConfiguration(deployed);
}
