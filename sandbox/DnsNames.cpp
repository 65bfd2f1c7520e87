/*
 * Decides which names can become zones, hosts inside a zone or targets of a record. All checks
 * split the name at its dots and pass the pieces to isLabel(), then add the rules of their own
 * kind. checkZone() compares against lower-case lists, so its input must have been through
 * normalize() first, while the host checks accept either case.
 */
#include "DnsNames.h"

#include "ResultCode.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
constexpr int MaxZoneBytes = 65;
constexpr int MaxNameLength = 253;
constexpr int MaxLabelLength = 63;

const QStringList &supportedSuffixes()
{
    static const QStringList suffixes {
        QStringLiteral("com"),    QStringLiteral("net"),    QStringLiteral("org"),
        QStringLiteral("cn"),     QStringLiteral("com.cn"), QStringLiteral("net.cn"),
        QStringLiteral("org.cn"), QStringLiteral("gov.cn"), QStringLiteral("info"),
        QStringLiteral("biz"),    QStringLiteral("cc"),     QStringLiteral("tv"),
        QStringLiteral("io"),     QStringLiteral("me"),     QStringLiteral("co"),
        QStringLiteral("top"),    QStringLiteral("xyz"),    QStringLiteral("vip"),
        QStringLiteral("club"),   QStringLiteral("site"),
    };
    return suffixes;
}

// Names that no customer may host.
bool reserved(const QString &name)
{
    static const QStringList names { QStringLiteral("example.com"),   QStringLiteral("example.net"),
                                     QStringLiteral("example.org"),   QStringLiteral("example.cn"),
                                     QStringLiteral("localhost.com"), QStringLiteral("nic.cn"),
                                     QStringLiteral("cnnic.cn") };
    return names.contains(name);
}

// The longest supported suffix the name ends with, or an empty text.
QString suffixOf(const QString &name)
{
    // Every match is compared, since suffixes overlap: "shop.com.cn" ends with both ".cn" and
    // ".com.cn", and the longer one has to win or the label count in checkZone() would be off.
    QString best;
    for (const QString &suffix : supportedSuffixes()) {
        if (name.endsWith(QLatin1Char('.') + suffix) && suffix.size() > best.size())
            best = suffix;
    }
    return best;
}
} // namespace

namespace DnsNames {

QString normalize(const QString &name)
{
    QString result = name.trimmed().toLower();
    // One dot is removed, no more: "a.com.." becomes "a.com.", whose empty last label checkZone()
    // then refuses.
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result;
}

bool isLabel(const QString &label, bool allowUnderscore)
{
    if (label.isEmpty() || label.size() > MaxLabelLength)
        return false;
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    // Only ASCII letters and digits count. QChar::isLetter() would also let in accented or Chinese
    // letters, which must arrive in their "xn--" form.
    for (const QChar c : label) {
        const bool letterOrDigit = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!letterOrDigit && c != QLatin1Char('-') && !(allowUnderscore && c == QLatin1Char('_')))
            return false;
    }
    return true;
}

int checkZone(const QString &name)
{
    if (name.isEmpty())
        return ResultCode::DomainInvalid;
    // Measured in UTF-8 bytes and ahead of the syntax check, so 30 Chinese characters (90 bytes)
    // are reported as too long and not as bad syntax.
    if (name.toUtf8().size() > MaxZoneBytes)
        return ResultCode::DomainTooLong;
    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return ResultCode::DomainSyntax;
    for (const QString &label : labels) {
        if (!isLabel(label, false))
            return ResultCode::DomainSyntax;
    }
    const QString suffix = suffixOf(name);
    if (suffix.isEmpty())
        return ResultCode::SuffixUnsupported;
    if (labels.size() != suffix.count(QLatin1Char('.')) + 2)
        return ResultCode::DomainInvalid;
    if (reserved(name))
        return ResultCode::DomainReserved;
    return ResultCode::Ok;
}

int checkHost(const QString &host, bool wildcardAllowed)
{
    if (host == QLatin1String("@"))
        return ResultCode::Ok;
    // The longest host is 253 - 65 = 188 characters, which reserves the longest zone's share of a
    // full name.
    if (host.isEmpty() || host.size() > MaxNameLength - MaxZoneBytes)
        return ResultCode::RecordHost;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (int i = 0; i < labels.size(); ++i) {
        // A star counts as a wildcard only as the whole first label: "*.dev" gets here, while
        // "a.*" and "*a" fall through to isLabel() and are refused as syntax.
        if (labels.at(i) == QLatin1String("*") && i == 0) {
            if (!wildcardAllowed)
                return ResultCode::WildcardUnsupported;
            continue;
        }
        // Underscores are allowed in hosts, though not in zones, for service names such as
        // "_dmarc".
        if (!isLabel(labels.at(i), true))
            return ResultCode::RecordHost;
    }
    return ResultCode::Ok;
}

bool isHostName(const QString &value)
{
    QString name = value;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty() || name.size() > MaxNameLength)
        return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (!isLabel(label, true))
            return false;
    }
    // A top-level label has letters; this keeps addresses out of name fields.
    static const QRegularExpression letter(QStringLiteral("[a-z]"),
                                           QRegularExpression::CaseInsensitiveOption);
    return labels.last().contains(letter);
}

} // namespace DnsNames
