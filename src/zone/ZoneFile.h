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

// A record of a file that is not imported, with the line it starts on and why.
struct ZoneSkipped
{
    int line = 0;
    QString text; // the whole message, in the interface's language, with the line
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
    // Records read but not importable: names outside the zone, TXT records of
    // several strings, names that are not valid internationalised names.
    QList<ZoneSkipped> skipped;
    // The origin the file was written for, when its names were moved onto the
    // chosen zone (ZoneReadOptions::rebase); empty otherwise.
    QString rebasedFrom;
};

struct ZoneReadOptions
{
    // Names under the file's own origin (its SOA owner, else its first $ORIGIN) are
    // read as names under the chosen zone: a file written for example.com imports
    // into example.net.
    bool rebase = false;
};

// What an export may add so that other DNS software loads the file as a zone: the
// SOA and the apex NS records the service serves.
struct ZoneApex
{
    QStringList nameServers; // absolute names, without the final dot
    QString hostmaster; // the SOA's mailbox as a name, e.g. "hostmaster.example.com"
    quint32 serial = 1;
    int refresh = 3600;
    int retry = 600;
    int expire = 1209600;
    int minimum = 600;
};

// The six types the client manages.
const QStringList &zoneSupportedTypes();

namespace ZoneFile {

// Most bytes of records and directives in one file; comments and blank space do not
// count. Bigger files are refused before parsing.
constexpr int MaxBytes = 1024 * 1024;
// Largest file opened at all, comments included.
constexpr int MaxFileBytes = 16 * 1024 * 1024;
// Most records of the managed types read from one file.
constexpr int MaxRecords = 5000;

// Writes the records of `zone` (e.g. "example.com", in its ASCII form) as a master
// file. Records off the default line and paused records become comments that say
// so. With `apex`, the file starts with an SOA and the apex NS records, so that it
// loads as a zone elsewhere. `written` receives the number of records written as
// records (not as comments).
QByteArray write(const QString &zone, const QList<ZoneExportRecord> &records, int defaultTtl = 600,
                 const ZoneApex *apex = nullptr, int *written = nullptr);

// Reads a master file for `zone`. Refuses $INCLUDE, $GENERATE, files over MaxBytes
// and anything the DNS library cannot parse; names outside the zone are skipped.
ZoneReadResult read(const QString &zone, const QByteArray &text, const ZoneReadOptions &options = {});

// A name as DNS tools print it in messages: absolute with its final dot, the root
// as ".".
QString printedName(const QString &name);

// The value a TXT string list is written as: quoted strings of at most 255 bytes.
QByteArray txtData(const QString &value);

} // namespace ZoneFile
