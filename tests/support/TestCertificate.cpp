/*
 * Runs the openssl command line tool to write a self-signed certificate and its key as PEM files,
 * and returns their paths along with any failure text.
 */
#include "TestCertificate.h"

#include <QDir>
#include <QProcess>

TestCertificate TestCertificate::make(const QString &folder, const QStringList &subjectAltNames)
{
    TestCertificate made;
    made.certFile = QDir(folder).filePath(QStringLiteral("cert.pem"));
    made.keyFile = QDir(folder).filePath(QStringLiteral("key.pem"));
    // Everything after the first colon: "DNS:service.test" gives "service.test". For an empty list
    // value(0) yields an empty string.
    const QString commonName = subjectAltNames.value(0).section(QLatin1Char(':'), 1);
    QProcess openssl;
    // Error output joins standard output, so readAll() below returns both.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "2", "-subj", "/CN=" + commonName, "-addext",
                    "subjectAltName=" + subjectAltNames.join(QLatin1Char(',')), "-keyout", made.keyFile,
                    "-out", made.certFile });
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        made.error = QStringLiteral("openssl req failed: ") + QString::fromLocal8Bit(openssl.readAll());
    return made;
}
