#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

// The identifier under which the service knows this computer: 32 lowercase hex
// characters derived from a network adapter's hardware address or, without a
// usable adapter, from the processor. Computed afresh every time; never stored.
class DeviceIdentity
{
public:
    // What the identifier needs to know about one network interface.
    struct Interface
    {
        QNetworkInterface::InterfaceFlags flags;
        QString hardwareAddress;
    };

    static QString deviceId();
    static QString deviceIdFrom(const QList<Interface> &interfaces);

    // The hardware address the identifier is built from: among the interfaces that
    // are up, running, broadcast- and multicast-capable and neither loop-back nor
    // point-to-point, the sorted address with the fewest "00" (first one on ties).
    // False when no interface qualifies.
    static bool pickHardwareAddress(const QList<Interface> &interfaces, QString *address);

    // Occurrences of "00", counted with overlaps ("000" counts twice).
    static int doubleZeroCount(const QString &text);

    // Fallback input: a digest of what the processor reports about itself (or of
    // the machine's identity where the processor cannot be asked).
    static QString cpuFingerprint();

    // The raw text behind cpuFingerprint: on x86 the four result registers of
    // CPUID leaves 2 to 10 as "%.8x %.8x %.8x %.8x" each, 315 characters.
    static QString processorText();

    static QList<Interface> systemInterfaces();

    // Lowercase hex MD5 of prefix + md5Hex(base) + suffix, the two constants of
    // the build around the digest of the base text.
    static QString wrap(const QString &base);
    static QString md5Hex(const QByteArray &bytes);
};
