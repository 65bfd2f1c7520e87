/*
 * Derives a 32-character hex identifier from one network adapter's address, or from the processor
 * when no adapter qualifies. The system's interface list is filtered, one address is chosen, and
 * wrap digests it twice with the two build constants around the inner digest. Nothing is cached,
 * so the result follows the adapters' present state. Changing the filter, the preference or the
 * digest steps can give existing computers a different identifier.
 */
#include "DeviceIdentity.h"

#include "Deployment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostInfo>
#include <QSysInfo>
#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZONARY_HAVE_CPUID 1
#endif

namespace {

const QNetworkInterface::InterfaceFlags requiredFlags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
    | QNetworkInterface::CanBroadcast | QNetworkInterface::CanMulticast;
const QNetworkInterface::InterfaceFlags excludedFlags
    = QNetworkInterface::IsLoopBack | QNetworkInterface::IsPointToPoint;

bool qualifies(const DeviceIdentity::Interface &entry)
{
    // The required flags must be set together, while one excluded flag is enough to reject. An
    // adapter that is not running drops out here, which can change the identifier.
    return (entry.flags & requiredFlags) == requiredFlags && !(entry.flags & excludedFlags);
}

#ifndef ZONARY_HAVE_CPUID
// Where CPUID is not available: something that stays the same for this machine.
QString machineIdentityText()
{
    // The first file that opens and is not blank wins; trimming keeps its trailing newline out of
    // the digest.
    for (const char *path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return QString::fromLatin1(id);
        }
    }
    const QByteArray unique = QSysInfo::machineUniqueId();
    if (!unique.isEmpty())
        return QString::fromLatin1(unique);
    return QHostInfo::localHostName();
}
#endif

} // namespace

QString DeviceIdentity::md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString DeviceIdentity::wrap(const QString &base)
{
    const QByteArray inner = md5Hex(base.toUtf8()).toLatin1();
    return md5Hex(Deployment::devicePrefix() + inner + Deployment::deviceSuffix());
}

int DeviceIdentity::doubleZeroCount(const QString &text)
{
    int count = 0;
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('0') && text.at(i + 1) == QLatin1Char('0'))
            ++count;
    }
    return count;
}

bool DeviceIdentity::pickHardwareAddress(const QList<Interface> &interfaces, QString *address)
{
    QStringList candidates;
    for (const Interface &entry : interfaces) {
        if (qualifies(entry))
            candidates << entry.hardwareAddress;
    }
    if (candidates.isEmpty())
        return false;

    // Sorting makes the choice independent of the order in which the system lists its adapters;
    // the strict comparison below keeps the first of equals. Of "00:1A:00:2B:3C:4D" (two "00") and
    // "A4:00:5E:11:22:33" (one), the second wins.
    std::sort(candidates.begin(), candidates.end());
    int bestCount = 9999;
    for (const QString &candidate : qAsConst(candidates)) {
        const int count = doubleZeroCount(candidate);
        if (count < bestCount) {
            bestCount = count;
            *address = candidate;
        }
    }
    return true;
}

QString DeviceIdentity::deviceIdFrom(const QList<Interface> &interfaces)
{
    QString base;
    // In the fallback the base is itself a wrapped digest, so the processor text passes through
    // wrap twice.
    if (!pickHardwareAddress(interfaces, &base))
        base = cpuFingerprint();
    return wrap(base);
}

QList<DeviceIdentity::Interface> DeviceIdentity::systemInterfaces()
{
    QList<Interface> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all)
        result << Interface { iface.flags(), iface.hardwareAddress() };
    return result;
}

QString DeviceIdentity::deviceId()
{
    return deviceIdFrom(systemInterfaces());
}

QString DeviceIdentity::processorText()
{
#ifdef ZONARY_HAVE_CPUID
    QString text;
    // Four 8-digit words and three spaces make 35 characters; nine leaves with no separator
    // between them give 315.
    for (unsigned leaf = 2; leaf <= 10; ++leaf) {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
        text += QString::asprintf("%.8x %.8x %.8x %.8x", eax, ebx, ecx, edx);
    }
    return text;
#else
    return machineIdentityText();
#endif
}

QString DeviceIdentity::cpuFingerprint()
{
    return wrap(processorText());
}
