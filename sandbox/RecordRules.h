#pragma once

#include <QString>

struct Plan;
struct RecordRow;

// What a record must look like on a plan: type, host, value by type, TTL floor,
// MX priority and line. Normalises host, type and host-name values in place.
namespace RecordRules {
constexpr int MaxTtl = 604800;
constexpr int MaxTxtBytes = 255;

bool knownType(const QString &type);
// 0 or the refusal code of the first rule the record breaks.
int check(RecordRow &record, const Plan &plan);
// The refusal text of a code, with the plan's floor after the TTL text.
QString message(int code, const Plan &plan);
bool isIPv4(const QString &value);
bool isIPv6(const QString &value);
} // namespace RecordRules
