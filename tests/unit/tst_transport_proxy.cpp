// Proxies as Linux users set them: http_proxy, https_proxy, all_proxy and
// no_proxy (either case), a plain-http call forwarded through the proxy, https
// through a CONNECT tunnel, credentials in the proxy's address. The service's
// name is known to the proxy only, as on networks where only the proxy resolves.
#include "CurlNetworkManager.h"
#include "SandboxProcess.h"
#include "TestCertificate.h"
#include "TestProxy.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *const proxyVariables[] = { "http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY" };

} // namespace

class TransportProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void proxies_data();
    void proxies();

private:
    QTemporaryDir dir;
    std::unique_ptr<SandboxProcess> sandbox;
    quint16 tlsPort = 0;
    QString certFile;
};

void TransportProxyTest::initTestCase()
{
    QVERIFY(dir.isValid());
    const TestCertificate made = TestCertificate::make(dir.path(), { "DNS:service.test", "IP:127.0.0.1" });
    QVERIFY2(made.ok(), qPrintable(made.error));
    certFile = made.certFile;
    sandbox = std::make_unique<SandboxProcess>(
        "demo", QStringList { "--tls-port", "0", "--tls-cert", certFile, "--tls-key", made.keyFile });
    QVERIFY2(sandbox->start(), qPrintable(sandbox->startupOutput()));
    tlsPort = sandbox->tlsPort();
    QVERIFY(tlsPort != 0);
    TlsPolicy::useExtraRoots(certFile);
}

void TransportProxyTest::init()
{
    for (const char *name : proxyVariables)
        qunsetenv(name);
}

void TransportProxyTest::cleanup()
{
    init();
    g_user.useNetworkManager(nullptr);
}

void TransportProxyTest::proxies_data()
{
    // Each variable as "NAME=value" with {proxy} standing for the proxy's address;
    // the call goes to `host` over `scheme`; `route` is what the proxy saw.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("error");

    const QString name = QStringLiteral("service.test");
    const QString address = QStringLiteral("127.0.0.1");
    const QString none;
    QTest::newRow("plain http through http_proxy is forwarded, not tunnelled")
        << QStringList { "http_proxy={proxy}" } << "http" << name << none << "POST http://service.test:HTTP/"
        << none;
    QTest::newRow("https through https_proxy is tunnelled")
        << QStringList { "https_proxy={proxy}" } << "https" << name << none << "CONNECT service.test:TLS"
        << none;
    QTest::newRow("HTTPS_PROXY in capitals") << QStringList { "HTTPS_PROXY={proxy}" } << "https" << name
                                             << none << "CONNECT service.test:TLS" << none;
    QTest::newRow("https_proxy is not for plain http")
        << QStringList { "https_proxy={proxy}" } << "http" << address << none << "" << none;
    QTest::newRow("all_proxy when the scheme has none")
        << QStringList { "all_proxy={proxy}" } << "http" << name << none << "POST http://service.test:HTTP/"
        << none;
    QTest::newRow("ALL_PROXY for https") << QStringList { "ALL_PROXY={proxy}" } << "https" << name << none
                                         << "CONNECT service.test:TLS" << none;
    QTest::newRow("credentials in the proxy's address")
        << QStringList { "http_proxy=http://zonary:p%40ss@{proxy}" } << "http" << name << "zonary:p@ss"
        << "POST http://service.test:HTTP/" << none;
    QTest::newRow("wrong credentials")
        << QStringList { "https_proxy=http://zonary:wrong@{proxy}" } << "https" << name << "zonary:p@ss"
        << "CONNECT service.test:TLS refused"
        << "ProxyAuthenticationRequiredError";
    QTest::newRow("no_proxy with the address") << QStringList { "http_proxy={proxy}", "no_proxy=127.0.0.1" }
                                               << "http" << address << none << "" << none;
    QTest::newRow("NO_PROXY in capitals") << QStringList { "https_proxy={proxy}", "NO_PROXY=127.0.0.1" }
                                          << "https" << address << none << "" << none;
    QTest::newRow("no_proxy with a host name")
        << QStringList { "http_proxy={proxy}", "no_proxy=other.example,localhost" } << "http"
        << "localhost" << none << "" << none;
    // The proxy is bypassed for the domain, and the client cannot find the name
    // on its own: the call fails without reaching the proxy.
    QTest::newRow("no_proxy with a domain")
        << QStringList { "http_proxy={proxy}", "no_proxy=.test" } << "http" << name << none << ""
        << "HostNotFoundError";
    // The capitalised HTTP_PROXY can be set by a web server for the programs it
    // runs from a request's "Proxy:" header; like other HTTP clients, the
    // transport ignores it.
    QTest::newRow("HTTP_PROXY in capitals is ignored")
        << QStringList { "HTTP_PROXY={proxy}" } << "http" << address << none << "" << none;
}

void TransportProxyTest::proxies()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, scheme);
    QFETCH(QString, host);
    QFETCH(QString, credentials);
    QFETCH(QString, route);
    QFETCH(QString, error);

    TestProxy proxy;
    proxy.addHost("service.test");
    // A proxy that tunnels only to the service's TLS port, as proxies that allow
    // CONNECT to 443 alone: plain http must not be tunnelled.
    proxy.allowConnectTo({ tlsPort });
    if (!credentials.isEmpty())
        proxy.requireCredentials(credentials.toUtf8());
    for (QString variable : environment) {
        variable.replace(QStringLiteral("{proxy}"), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
        const int equals = variable.indexOf(QLatin1Char('='));
        qputenv(variable.left(equals).toLatin1().constData(), variable.mid(equals + 1).toUtf8());
    }

    CurlNetworkManager manager;
    g_user.useNetworkManager(&manager);
    g_user.resetSession();
    const quint16 port = scheme == QLatin1String("https") ? tlsPort : sandbox->port();
    g_user.apiBaseUrl = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port);
    User::setBoxHandler(
        [](const QString &, const QString &, int, const QString &, const QString &) { return 1; });

    const bool signedIn = g_user.login(sandbox->demoEmail(), sandbox->demoPassword());
    QCOMPARE(signedIn, error.isEmpty());
    if (!error.isEmpty())
        QVERIFY2(g_user.lastError.contains(error), qPrintable(g_user.lastError));

    route.replace(QStringLiteral("HTTP"), QString::number(sandbox->port()));
    route.replace(QStringLiteral("TLS"), QString::number(tlsPort));
    if (route.isEmpty()) {
        QVERIFY2(proxy.log().isEmpty(), qPrintable(proxy.log().join('|')));
    } else {
        QVERIFY(!proxy.log().isEmpty());
        QVERIFY2(proxy.log().first().startsWith(route), qPrintable(proxy.log().join('|')));
        for (const QString &entry : proxy.log())
            QVERIFY2(route.startsWith(QStringLiteral("CONNECT"))
                         || !entry.startsWith(QStringLiteral("CONNECT")),
                     qPrintable(entry));
    }
}

QTEST_MAIN(TransportProxyTest)
#include "tst_transport_proxy.moc"
