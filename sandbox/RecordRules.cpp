/*
 * Normalises a record in place and tests it against fixed limits and those of its plan. check()
 * works through the rules in order and stops at the first one broken, leaving the judgement of the
 * value to checkValue(), which goes by record type. Changes made before a refusal stay in the
 * record.
 */
#include "RecordRules.h"

#include "DnsNames.h"
#include "Plan.h"
#include "Records.h"
#include "ResultCode.h"

#include <QStringList>
#include <arpa/inet.h>

namespace {
// Expects the type in upper case and already known: whatever is not A, AAAA or TXT is taken as a
// host name. TXT returns before the lower-casing, so its text keeps its case.
int checkValue(RecordRow &record)
{
    if (record.value.isEmpty())
        return ResultCode::RecordValueEmpty;
    if (record.type == QLatin1String("A"))
        return RecordRules::isIPv4(record.value) ? ResultCode::Ok : ResultCode::RecordAddress;
    if (record.type == QLatin1String("AAAA"))
        return RecordRules::isIPv6(record.value) ? ResultCode::Ok : ResultCode::RecordValue;
    // The limit counts UTF-8 bytes, not characters: 85 three-byte characters make 255 and pass, 86
    // make 258 and fail.
    if (record.type == QLatin1String("TXT"))
        return record.value.toUtf8().size() > RecordRules::MaxTxtBytes ? ResultCode::RecordTooLong
                                                                       : ResultCode::Ok;
    record.value = record.value.toLower();
    return DnsNames::isHostName(record.value) ? ResultCode::Ok : ResultCode::RecordValue;
}
} // namespace

namespace RecordRules {

bool knownType(const QString &type)
{
    static const QStringList types { QStringLiteral("A"),   QStringLiteral("CNAME"), QStringLiteral("MX"),
                                     QStringLiteral("TXT"), QStringLiteral("NS"),    QStringLiteral("AAAA") };
    return types.contains(type);
}

bool isIPv4(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int octet = part.toInt(&ok);
        // toInt() alone would take "+5", so signs are refused separately.
        if (part.isEmpty() || part.size() > 3 || !ok || octet < 0 || octet > 255
            || part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-')))
            return false;
    }
    return true;
}

bool isIPv6(const QString &value)
{
    unsigned char address[16];
    return value.contains(QLatin1Char(':'))
        && inet_pton(AF_INET6, value.toLatin1().constData(), address) == 1;
}

int check(RecordRow &record, const Plan &plan)
{
    // This comes first because the type comparisons are case-sensitive: " cname " becomes "CNAME".
    record.type = record.type.trimmed().toUpper();
    record.host = record.host.trimmed().toLower();
    record.value = record.value.trimmed();
    if (!knownType(record.type))
        return ResultCode::RecordType;
    if (const int code = DnsNames::checkHost(record.host, plan.wildcard))
        return code;
    if (const int code = checkValue(record))
        return code;
    if (record.ttl < plan.minTtl)
        return ResultCode::TtlTooLow;
    if (record.ttl > MaxTtl)
        return ResultCode::BadParameter;
    // Whatever priority was sent with another type is dropped; modifyRecord() relies on the stored
    // 0 to mean that there is none.
    if (record.type != QLatin1String("MX"))
        record.mx = 0;
    else if (record.mx < 1 || record.mx > 65535)
        return ResultCode::BadParameter;
    if (!plan.allowsLine(record.viewId))
        return ResultCode::LineUnknown;
    return ResultCode::Ok;
}

QString message(int code, const Plan &plan)
{
    if (code == ResultCode::TtlTooLow)
        return ResultCode::text(code) + QString::number(plan.minTtl);
    return ResultCode::text(code);
}

} // namespace RecordRules
