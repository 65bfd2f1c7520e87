#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One record as a zone file sees it: the owner relative to the zone ("@" for the
// apex, lower case), the type, the data as the service writes it (names without the
// final dot, TXT as one unquoted text), the TTL and, for MX, the priority.
struct ZoneEntry
{
    QString host;
    QString type;
    QString value;
    int ttl = 600;
    int mx = 0;

    bool operator==(const ZoneEntry &o) const
    {
        return host == o.host && type == o.type && value == o.value && ttl == o.ttl && mx == o.mx;
    }
};

// A record of the service to export: the entry plus what a zone file cannot say.
struct ZoneExportRecord
{
    ZoneEntry entry;
    int viewID = 0; // 0 is the default line
    QString viewName;
    bool paused = false;
};

// Result of reading a zone file. On failure `error` says why (with the line number
// for syntax errors) and `entries` is empty.
struct ZoneReadResult
{
    bool ok = false;
    QString error;
    int errorLine = 0;
    QList<ZoneEntry> entries;
    // Records the client cannot manage, as "owner TYPE" texts (the SOA included).
    QStringList unsupported;
};

// The six types the client manages.
const QStringList &zoneSupportedTypes();

namespace ZoneFile {

// Largest file read; bigger files are refused before parsing.
constexpr int MaxBytes = 1024 * 1024;
// Most records read from one file.
constexpr int MaxRecords = 5000;

// Writes the records of `zone` (e.g. "example.com") as a master file. Records off the
// default line and paused records become comments that say so.
QByteArray write(const QString &zone, const QList<ZoneExportRecord> &records, int defaultTtl = 600);

// Reads a master file for `zone`. Refuses $INCLUDE, files over MaxBytes, names
// outside the zone and anything the DNS library cannot parse.
ZoneReadResult read(const QString &zone, const QByteArray &text);

// The value a TXT string list is written as: quoted strings of at most 255 bytes.
QByteArray txtData(const QString &value);

} // namespace ZoneFile
