#pragma once

#include "ZoneFile.h"

// A record as the service has it, for comparing with a zone file.
struct ZoneServiceRecord
{
    int recordID = 0;
    ZoneEntry entry;
    int viewID = 0; // 0 is the default line
    QString viewName;
    bool paused = false;
};

// One record of the service that the file changes.
struct ZoneChange
{
    ZoneServiceRecord from;
    ZoneEntry to;
};

// What importing a zone file would do to a domain's records.
struct ZonePreview
{
    QList<ZoneEntry> added;
    QList<ZoneChange> changed;
    QList<ZoneEntry> unchanged;
    // Default-line records the file does not have; deleting them is the user's choice.
    QList<ZoneServiceRecord> onlyOnService;
    // Records on other lines and paused records: a zone file cannot express them, so
    // the import leaves them alone.
    QList<ZoneServiceRecord> notExpressible;
    // Records of the file of types the client does not manage ("owner TYPE").
    QStringList unsupported;
    // Records of the file that cannot be imported, each with its line and why.
    QList<ZoneSkipped> skipped;

    bool nothingToChange() const { return added.isEmpty() && changed.isEmpty(); }
};

// Compares the records read from a file with the domain's records on the service.
// A file record with the same owner, type and data as a service record is unchanged,
// or changed when its TTL or MX priority differ; a file record left over takes the
// place of a left-over service record of the same owner and type (a changed value),
// otherwise it is added.
ZonePreview computeZonePreview(const QList<ZoneServiceRecord> &service, const ZoneReadResult &file);
