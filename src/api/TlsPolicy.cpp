#include "TlsPolicy.h"

#include "Deployment.h"

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

// Setting CA certificates on a configuration replaces the system list, so the
// system roots and the extra roots are set together.
QList<QSslCertificate> trustedRoots()
{
    static const QList<QSslCertificate> roots = [] {
        QList<QSslCertificate> all = QSslConfiguration::systemCaCertificates();
        const QString extraFile = Deployment::get().extraCaCertsFile;
        if (!extraFile.isEmpty())
            all += QSslCertificate::fromPath(extraFile, QSsl::Pem,
                                             QSslCertificate::PatternSyntax::FixedString);
        return all;
    }();
    return roots;
}

} // namespace

void TlsPolicy::apply(QNetworkRequest &request)
{
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(trustedRoots());
    request.setSslConfiguration(config);
}
