// HTTPS: the TLS rules of the transport against the sandbox's TLS port, with a
// certificate made for this run and trusted only through the extra-roots file.
#include "CurlNetworkManager.h"
#include "ModalBoxHelper.h"
#include "NetworkWait.h"
#include "SandboxProcess.h"
#include "TestCertificate.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

// Starts one sandbox process with a TLS port and sends it HTTPS calls through CurlNetworkManager
// and g_user, changing which extra roots are in force between calls. initTestCase must succeed
// first, since the tests take the port and certificate path from it. The extra roots are state
// that outlives a call, so a test sets the ones it needs before it connects.
class TransportTlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extraRootIsTrusted();
    void untrustedServerIsRefused();
    void keptConnectionOnlyUnderItsRules();

private:
    QByteArray postWith(const QString &extraRoots, QNetworkReply::NetworkError &error);

    QTemporaryDir dir;
    QString certFile;
    quint16 tlsPort = 0;
    // Declared after dir and so destroyed before it: the process is gone by the time the folder
    // with its certificate and key is removed.
    std::unique_ptr<SandboxProcess> sandbox;
};

void TransportTlsTest::initTestCase()
{
    // A skip here, in initTestCase, makes Qt Test skip the test functions as well.
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt Network has no TLS backend here");
    QVERIFY(dir.isValid());
    const TestCertificate made = TestCertificate::make(dir.path(), { "IP:127.0.0.1" });
    QVERIFY2(made.ok(), qPrintable(made.error));
    certFile = made.certFile;

    // Port 0 leaves the choice of a free port to the system, so the real number is read back once
    // the process has started.
    sandbox = std::make_unique<SandboxProcess>(
        "demo", QStringList { "--tls-port", "0", "--tls-cert", certFile, "--tls-key", made.keyFile });
    QVERIFY2(sandbox->start(), qPrintable(sandbox->startupOutput()));
    tlsPort = sandbox->tlsPort();
    QVERIFY(tlsPort != 0);
}

QByteArray TransportTlsTest::postWith(const QString &extraRoots, QNetworkReply::NetworkError &error)
{
    // A fresh manager for each call has no kept connection, so the handshake is always made under
    // the roots given here.
    CurlNetworkManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/api/user/verify/").arg(tlsPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    TlsPolicy::useExtraRoots(extraRoots);
    TlsPolicy::apply(request);
    QNetworkReply *reply = manager.post(request, "email=x%40y.test&password=p&type=pc&timestamp=1");
    NetworkWait().wait(reply);
    error = reply->error();
    return reply->readAll();
}

void TransportTlsTest::extraRootIsTrusted()
{
    // Starts as a failure, so the check below passes only if postWith stored the reply's own
    // result.
    QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
    const QByteArray body = postWith(certFile, error);
    QCOMPARE(error, QNetworkReply::NoError);
    QVERIFY2(body.contains("\"code\""), body.constData());
}

void TransportTlsTest::untrustedServerIsRefused()
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    postWith(QString(), error);
    QCOMPARE(error, QNetworkReply::SslHandshakeFailedError);

    // doAPI uses the deployment's roots, which do not include this certificate.
    g_user.apiBaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(tlsPort);
    // The answer is arranged before the login, because the box comes up while that call is still
    // running.
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!g_user.login(sandbox->demoEmail(), sandbox->demoPassword()));
    QCOMPARE(g_user.lastError, QStringLiteral("网络连接错误,请检查网络. 错误码b6:SslHandshakeFailedError"));
    QVERIFY(boxes.wait());
    QVERIFY(!g_user.loggedIn);
}

void TransportTlsTest::keptConnectionOnlyUnderItsRules()
{
    // A connection verified under one set of roots is not used for a call made
    // under another: that call verifies the server again, and here it fails.
    CurlNetworkManager manager;
    g_user.useNetworkManager(&manager);
    g_user.apiBaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(tlsPort);
    TlsPolicy::useExtraRoots(certFile);
    QVERIFY(g_user.login(sandbox->demoEmail(), sandbox->demoPassword()));
    // The same roots apply, so the second login reuses the first one's connection and the count
    // stays at 1.
    QVERIFY(g_user.login(sandbox->demoEmail(), sandbox->demoPassword()));
    QCOMPARE(manager.connectionsOpened(), 1);

    TlsPolicy::useExtraRoots(QString());
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!g_user.login(sandbox->demoEmail(), sandbox->demoPassword()));
    QCOMPARE(g_user.lastError, QStringLiteral("网络连接错误,请检查网络. 错误码b6:SslHandshakeFailedError"));
    QVERIFY(boxes.wait());
    // The refused attempt counts too: one connection for the two good logins, one for the failed
    // handshake.
    QCOMPARE(manager.connectionsOpened(), 2);
    g_user.useNetworkManager(nullptr);
}

QTEST_MAIN(TransportTlsTest)
#include "tst_transport_tls.moc"
