#pragma once

#include <QString>

// Syntax rules for domain names, host labels and host-name record values.
namespace DnsNames {
// Lower case, without surrounding blanks or a final dot.
QString normalize(const QString &name);
// 0 when the name can be added as a zone, otherwise the refusal code
// (2000 not a registrable name, 2016 suffix, 2023 length, 2024 syntax, 2025 reserved).
int checkZone(const QString &normalizedName);
// 0, 3002 (syntax) or 3005 (a wildcard on a plan without wildcards). "@" is the apex.
int checkHost(const QString &host, bool wildcardAllowed);
// A fully qualified host name as a CNAME, MX or NS target (a final dot is allowed).
bool isHostName(const QString &value);
bool isLabel(const QString &label, bool allowUnderscore);
} // namespace DnsNames
