// The API over HTTPS with a certificate the test makes and trusts itself.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

// Makes a self-signed certificate with the openssl tool, starts the sandbox with it and signs in
// over HTTPS, once trusting the certificate and once not. Trust is set in Qt's default TLS
// configuration, which the whole process shares, so it outlasts the test that set it and the order
// of the slots matters.
class TestTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signInOverHttps();
    void untrustedCertificateRefused();

private:
    ApiResult signIn(bool trustCertificate);

    // Declared before m_sandbox, so it is destroyed after it and the key files outlast the process
    // object.
    QTemporaryDir m_dir;
    QScopedPointer<SandboxProcess> m_sandbox;
};

void TestTls::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so a machine without openssl reports no
    // failure.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("the openssl tool is needed to make a test certificate");
    QVERIFY(m_dir.isValid());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                    QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("key.pem")),
                    QStringLiteral("-out"), m_dir.filePath(QStringLiteral("cert.pem")) });
    QVERIFY(openssl.waitForFinished(60000));
    QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());

    // Created only now because the certificate files must exist first. Port 0 asks for a free
    // port, read back through tlsPort().
    m_sandbox.reset(
        new SandboxProcess(QStringLiteral("demo"),
                           { QStringLiteral("--tls-port"), QStringLiteral("0"), QStringLiteral("--tls-cert"),
                             m_dir.filePath(QStringLiteral("cert.pem")), QStringLiteral("--tls-key"),
                             m_dir.filePath(QStringLiteral("key.pem")) }));
    QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->startupOutput()));
    QVERIFY(m_sandbox->tlsPort() > 0);
    QVERIFY(m_sandbox->tlsPort() != m_sandbox->port());
}

// Passing false does not withdraw trust given earlier; it merely adds none.
ApiResult TestTls::signIn(bool trustCertificate)
{
    if (trustCertificate) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The certificate is self-signed, so it serves as its own authority.
        config.addCaCertificates(m_dir.filePath(QStringLiteral("cert.pem")));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    SandboxApi api(QStringLiteral("https://127.0.0.1:%1").arg(m_sandbox->tlsPort()));
    ApiResult result;
    api.login(m_sandbox->demoEmail(), m_sandbox->demoPassword(), &result);
    return result;
}

void TestTls::untrustedCertificateRefused()
{
    // Runs last: by now the certificate is trusted, so take it out again.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QSslConfiguration::setDefaultConfiguration(config);
    const ApiResult result = signIn(false);
    // The handshake fails before any HTTP reply, hence status 0.
    QCOMPARE(result.code, -1);
    QCOMPARE(result.status, 0);
}

void TestTls::signInOverHttps()
{
    const ApiResult result = signIn(true);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.code, 0);
    QVERIFY(!result.object().value(QStringLiteral("apiSecret")).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
