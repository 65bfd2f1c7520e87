/*
 * Tests how DeviceIdentity derives a device identifier from the network interfaces. Interfaces are
 * filtered by their flags, the address with the fewest "00" pairs is chosen, and its text is
 * hashed together with a prefix and a suffix. When no interface qualifies, a fingerprint of the
 * processor takes the place of the address. Most cases use hand-made interface lists and give the
 * same result on any machine; the processor and system tests read the real hardware and check form
 * and stability instead of fixed values.
 */
#include "Deployment.h"
#include "DeviceIdentity.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

using Interface = DeviceIdentity::Interface;
using Flags = QNetworkInterface::InterfaceFlags;
// Test columns carry their values in QVariant, so the list type has to be declared as a metatype.
// The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<DeviceIdentity::Interface>)

namespace {

// The full set of flags a usable interface needs. Rows add one flag or take one away to make an
// interface that must be refused.
const Flags ethernet = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
    | QNetworkInterface::CanBroadcast | QNetworkInterface::CanMulticast;

// Returns lowercase hex text, not raw bytes, because the identifier recipe hashes the text form.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The identifier recipe written out independently: MD5 of prefix, MD5 of the base
// text, suffix.
QString wrapped(const QString &base)
{
    // The inner digest goes in as 32 hex characters, so the outer hash covers 1 + 32 + 1 = 34
    // bytes.
    return md5(Deployment::devicePrefix() + md5(base.toUtf8()).toLatin1() + Deployment::deviceSuffix());
}

bool isDigest(const QString &text)
{
    return QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(text).hasMatch();
}

} // namespace

class TestDeviceId : public QObject
{
    Q_OBJECT

private slots:
    void doubleZeroCount_data();
    void doubleZeroCount();
    void picksAddress_data();
    void picksAddress();
    void identifierWrapsChosenAddress();
    void fallsBackToProcessor();
    void processorTextIsStable();
    void systemIdentifierIsStableDigest();
};

void TestDeviceId::doubleZeroCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("single zero") << "0" << 0;
    QTest::newRow("one pair") << "00:1A:2B:3C:4D:5E" << 1;
    QTest::newRow("two pairs") << "00:00:2B:3C:4D:5E" << 2;
    // Pairs may overlap: "000" has one at position 0 and one at position 1, and four zeros give
    // three. A search that jumps past each match would find only 1 and 2.
    QTest::newRow("three zeros overlap") << "000" << 2;
    QTest::newRow("four zeros overlap") << "0000" << 3;
    QTest::newRow("separated zeros") << "0:0:0" << 0;
}

void TestDeviceId::doubleZeroCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(DeviceIdentity::doubleZeroCount(text), count);
}

void TestDeviceId::picksAddress_data()
{
    QTest::addColumn<QList<Interface>>("interfaces");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("address");

    // "00:00:..." sorts first but has two pairs against one, so the count decides before the order
    // does.
    QTest::newRow("fewest 00 wins over sort order")
        << QList<Interface> { { ethernet, "00:1A:2B:3C:4D:5E" }, { ethernet, "00:00:2B:3C:4D:5E" } } << true
        << "00:1A:2B:3C:4D:5E";
    QTest::newRow("fewest 00 wins in either enumeration order")
        << QList<Interface> { { ethernet, "00:00:2B:3C:4D:5E" }, { ethernet, "00:1A:2B:3C:4D:5E" } } << true
        << "00:1A:2B:3C:4D:5E";
    // All three addresses contain exactly one pair, so the smallest text wins, although it is
    // second in the list.
    QTest::newRow("tie goes to the first in sorted order")
        << QList<Interface> { { ethernet, "BC:00:11:22:33:44" },
                              { ethernet, "AC:00:11:22:33:44" },
                              { ethernet, "CC:00:11:22:33:44" } }
        << true << "AC:00:11:22:33:44";
    // Neither address has a pair, and uppercase A comes before lowercase a in character order.
    QTest::newRow("sorting is case-sensitive")
        << QList<Interface> { { ethernet, "ab:11:22:33:44:55" }, { ethernet, "AB:11:22:33:44:55" } } << true
        << "AB:11:22:33:44:55";
    QTest::newRow("loop-back and point-to-point only")
        << QList<Interface> { { ethernet | QNetworkInterface::IsLoopBack, "11:11:11:11:11:11" },
                              { ethernet | QNetworkInterface::IsPointToPoint, "22:22:22:22:22:22" } }
        << false << QString();
    // The four interfaces that lack a flag have no "00" at all and would win on count. The
    // complete one has five pairs and is chosen only because the others are filtered out.
    QTest::newRow("every required flag must be set")
        << QList<Interface> { { ethernet & ~Flags(QNetworkInterface::IsUp), "11:11:11:11:11:11" },
                              { ethernet & ~Flags(QNetworkInterface::IsRunning), "22:22:22:22:22:22" },
                              { ethernet & ~Flags(QNetworkInterface::CanBroadcast), "33:33:33:33:33:33" },
                              { ethernet & ~Flags(QNetworkInterface::CanMulticast), "44:44:44:44:44:44" },
                              { ethernet, "00:00:00:00:00:99" } }
        << true << "00:00:00:00:00:99";
    // An empty address is a valid choice, so callers must go by the returned flag and not by
    // whether the address is empty.
    QTest::newRow("empty address has no 00 and sorts first")
        << QList<Interface> { { ethernet, "11:22:33:44:55:66" }, { ethernet, QString() } } << true
        << QString();
    QTest::newRow("no interfaces") << QList<Interface>() << false << QString();
}

void TestDeviceId::picksAddress()
{
    QFETCH(QList<Interface>, interfaces);
    QFETCH(bool, found);
    QFETCH(QString, address);

    QString chosen = QStringLiteral("untouched");
    QCOMPARE(DeviceIdentity::pickHardwareAddress(interfaces, &chosen), found);
    // The address is checked only on success; what the output holds after a failed search is left
    // open.
    if (found)
        QCOMPARE(chosen, address);
}

void TestDeviceId::identifierWrapsChosenAddress()
{
    const QList<Interface> interfaces { { ethernet, "00:00:2B:3C:4D:5E" },
                                        { ethernet, "00:1A:2B:3C:4D:5E" } };
    const QString id = DeviceIdentity::deviceIdFrom(interfaces);
    QVERIFY(isDigest(id));
    QCOMPARE(id, wrapped(QStringLiteral("00:1A:2B:3C:4D:5E")));
    // Makes sure the id does not come from the first interface listed, which is also the first in
    // sort order.
    QVERIFY(id != wrapped(QStringLiteral("00:00:2B:3C:4D:5E")));
}

void TestDeviceId::fallsBackToProcessor()
{
    const QString fingerprint = DeviceIdentity::cpuFingerprint();
    QVERIFY(isDigest(fingerprint));
    QCOMPARE(fingerprint, wrapped(DeviceIdentity::processorText()));

    const QList<Interface> virtualOnly { { ethernet | QNetworkInterface::IsLoopBack, "00:00:00:00:00:00" },
                                         { ethernet | QNetworkInterface::IsPointToPoint, "" } };
    // The fingerprint is itself already wrapped, and as a base text it is wrapped once more, so
    // the processor text passes through the recipe twice. Both a list without usable interfaces
    // and an empty list end here.
    QCOMPARE(DeviceIdentity::deviceIdFrom(virtualOnly), wrapped(fingerprint));
    QCOMPARE(DeviceIdentity::deviceIdFrom({}), wrapped(fingerprint));
}

void TestDeviceId::processorTextIsStable()
{
    const QString text = DeviceIdentity::processorText();
    QVERIFY(!text.isEmpty());
    QCOMPARE(DeviceIdentity::processorText(), text);
#if defined(__x86_64__) || defined(__i386__)
    // Nine CPUID leaves, four registers each as eight lowercase hex digits.
    QCOMPARE(text.size(), 315);
    // One leaf is 4 * 8 digits plus 3 blanks, 35 characters, and nine of them make 315. The leaves
    // follow each other without a separator, so the last digit of one touches the first of the
    // next.
    const QRegularExpression leaves(QStringLiteral("^([0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8}){9}$"));
    QVERIFY2(leaves.match(text).hasMatch(), qPrintable(text));
#endif
}

void TestDeviceId::systemIdentifierIsStableDigest()
{
    const QString id = DeviceIdentity::deviceId();
    QVERIFY(isDigest(id));
    QCOMPARE(DeviceIdentity::deviceId(), id);
    // Reads the interfaces anew, so this holds as long as the chosen address does not change
    // between the calls.
    QCOMPARE(id, DeviceIdentity::deviceIdFrom(DeviceIdentity::systemInterfaces()));
}

QTEST_GUILESS_MAIN(TestDeviceId)
#include "tst_deviceid.moc"
