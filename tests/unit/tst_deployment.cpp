/*
 * Checks how Deployment fills its settings from a lookup function and falls back to the
 * compiled-in ZONARY_DEFAULT_ values. The lookup reads a small hash in place of the process
 * environment, so the results do not depend on the shell that runs the tests. Rows name a setting
 * as text, and a table of member pointers turns the name into the field, which lets one test body
 * check any setting and then walk over the others.
 */
#include "BuildConfig.h"
#include "Deployment.h"

#include <QHash>
#include <QtTest>

namespace {

using Field = QString Deployment::*;

// Row names must match these keys exactly: value() returns a null member pointer for an unknown
// name, and that must not be applied to an object. A setting missing from this table also escapes
// the check that the other settings keep their defaults.
const QHash<QString, Field> &fields()
{
    static const QHash<QString, Field> table {
        { "apiBaseUrl", &Deployment::apiBaseUrl },
        { "siteBaseUrl", &Deployment::siteBaseUrl },
        { "homeUrl", &Deployment::homeUrl },
        { "wechatBaseUrl", &Deployment::wechatBaseUrl },
        { "wechatAppId", &Deployment::wechatAppId },
        { "wechatState", &Deployment::wechatState },
        { "secretPassphrase", &Deployment::secretPassphrase },
        { "extraCaCertsFile", &Deployment::extraCaCertsFile },
    };
    return table;
}

Deployment fromTable(const QHash<QByteArray, QString> &environment)
{
    // A name that is not in the table yields a null string, which stands for a variable that is
    // not set. The lambda only borrows the table, so all lookups have to be done before fromLookup
    // returns.
    return Deployment::fromLookup([&environment](const char *name) { return environment.value(name); });
}

// Removes every slash at the end, not just one, so expectations hold whether a build configures
// its base addresses with or without them.
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

class TestDeployment : public QObject
{
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void environmentOverrides_data();
    void environmentOverrides();
    void deviceConstants();
};

void TestDeployment::defaults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("API") << "apiBaseUrl" << withoutTrailingSlash(ZONARY_DEFAULT_API_BASE_URL);
    QTest::newRow("site") << "siteBaseUrl" << withoutTrailingSlash(ZONARY_DEFAULT_SITE_BASE_URL);
    // The home page is a complete address, not a base for paths, so it is expected exactly as
    // configured.
    QTest::newRow("home page") << "homeUrl" << QStringLiteral(ZONARY_DEFAULT_HOME_URL);
    QTest::newRow("WeChat base") << "wechatBaseUrl" << withoutTrailingSlash(ZONARY_DEFAULT_WECHAT_BASE_URL);
    QTest::newRow("WeChat app id") << "wechatAppId" << QStringLiteral(ZONARY_DEFAULT_WECHAT_APPID);
    QTest::newRow("WeChat state") << "wechatState" << QStringLiteral(ZONARY_DEFAULT_WECHAT_STATE);
    QTest::newRow("passphrase") << "secretPassphrase" << QStringLiteral(ZONARY_DEFAULT_SECRET_PASSPHRASE);
    // The one setting here without a compiled-in value: it stays empty unless the environment
    // names a file.
    QTest::newRow("no extra roots") << "extraCaCertsFile" << QString();
}

void TestDeployment::defaults()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);

    const Deployment settings = fromTable({});
    // The call and value() bind tighter than the member access, so the pointer is fetched first
    // and then applied to settings.
    QCOMPARE(settings.*fields().value(field), expected);
}

void TestDeployment::environmentOverrides_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("API, trailing slashes dropped")
        << QByteArray("ZONARY_API_BASE_URL") << "https://api.example.net//"
        << "apiBaseUrl"
        << "https://api.example.net";
    QTest::newRow("site") << QByteArray("ZONARY_SITE_BASE_URL") << "https://www.example.net/"
                          << "siteBaseUrl"
                          << "https://www.example.net";
    QTest::newRow("home page keeps its slash") << QByteArray("ZONARY_HOME_URL") << "https://example.net/"
                                               << "homeUrl"
                                               << "https://example.net/";
    QTest::newRow("WeChat base") << QByteArray("ZONARY_WECHAT_BASE_URL") << "https://open.example.org/"
                                 << "wechatBaseUrl"
                                 << "https://open.example.org";
    QTest::newRow("WeChat app id") << QByteArray("ZONARY_WECHAT_APPID") << "wx42"
                                   << "wechatAppId"
                                   << "wx42";
    QTest::newRow("WeChat state") << QByteArray("ZONARY_WECHAT_STATE") << "st8"
                                  << "wechatState"
                                  << "st8";
    QTest::newRow("passphrase") << QByteArray("ZONARY_SECRET_PASSPHRASE") << "abcde"
                                << "secretPassphrase"
                                << "abcde";
    QTest::newRow("extra roots") << QByteArray("ZONARY_EXTRA_CA_CERTS") << "/tmp/roots.pem"
                                 << "extraCaCertsFile"
                                 << "/tmp/roots.pem";
    // A variable that is set but empty counts as not set; otherwise an empty export would wipe out
    // the passphrase.
    QTest::newRow("empty value keeps the default")
        << QByteArray("ZONARY_SECRET_PASSPHRASE") << ""
        << "secretPassphrase" << QStringLiteral(ZONARY_DEFAULT_SECRET_PASSPHRASE);
    // Names must match in full. ZONARY_API_URL resembles ZONARY_API_BASE_URL but must have no
    // effect.
    QTest::newRow("unrelated name changes nothing")
        << QByteArray("ZONARY_API_URL") << "https://wrong.example"
        << "apiBaseUrl" << withoutTrailingSlash(ZONARY_DEFAULT_API_BASE_URL);
}

void TestDeployment::environmentOverrides()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    const Deployment settings = fromTable({ { variable, value } });
    QCOMPARE(settings.*fields().value(field), expected);

    // Every other setting keeps its default.
    const Deployment defaults = fromTable({});
    for (auto it = fields().cbegin(); it != fields().cend(); ++it) {
        // The field under test was compared above. Comparing the rest catches an override that is
        // wired to a second setting by mistake.
        if (it.key() != field)
            QCOMPARE(settings.*it.value(), defaults.*it.value());
    }
}

void TestDeployment::deviceConstants()
{
    QCOMPARE(Deployment::devicePrefix(), QByteArray(ZONARY_DEVICE_PREFIX));
    QCOMPARE(Deployment::deviceSuffix(), QByteArray(ZONARY_DEVICE_SUFFIX));
    // Each constant is a single byte. Both go into the hashed text of a device identifier, so
    // another value or length would change the identifiers.
    QCOMPARE(Deployment::devicePrefix().size(), 1);
    QCOMPARE(Deployment::deviceSuffix().size(), 1);
}

QTEST_GUILESS_MAIN(TestDeployment)
#include "tst_deployment.moc"
