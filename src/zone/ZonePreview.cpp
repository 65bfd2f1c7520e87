/*
 * Sorts service and file records into the lists of a preview by pairing them in two passes. The
 * first pass pairs records with equal owner, type and data; the second pairs what is left by owner
 * and type alone. Both take indexes out of hash buckets and share the `matched` flags, so a
 * service record is paired at most once, and the final loop files the unpaired ones.
 */
#include "ZonePreview.h"

#include <QHash>
#include <arpa/inet.h>

namespace {

// The data of a record in the one form two equal records share.
QString normalValue(const ZoneEntry &e)
{
    if (e.type == QLatin1String("TXT") || e.type == QLatin1String("A"))
        return e.value;
    if (e.type == QLatin1String("AAAA")) {
        unsigned char address[16];
        char text[INET6_ADDRSTRLEN];
        // Parsing and printing again gives one spelling: "2001:DB8:0:0::1" becomes "2001:db8::1".
        // Text that does not parse is only lowercased.
        if (inet_pton(AF_INET6, e.value.toLatin1().constData(), address) == 1
            && inet_ntop(AF_INET6, address, text, sizeof text))
            return QString::fromLatin1(text);
        return e.value.toLower();
    }
    QString name = e.value.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

QString ownerKey(const ZoneEntry &e)
{
    const QString host = e.host.isEmpty() ? QStringLiteral("@") : e.host.toLower();
    // The separator keeps host and type from running together into the key of another pair.
    return host + QLatin1Char('\x1f') + e.type.toUpper();
}

QString dataKey(const ZoneEntry &e)
{
    return ownerKey(e) + QLatin1Char('\x1f') + normalValue(e);
}

bool sameSettings(const ZoneEntry &a, const ZoneEntry &b)
{
    // The priority counts for MX alone, so a differing `mx` on another type is no change.
    return a.ttl == b.ttl && (a.type != QLatin1String("MX") || a.mx == b.mx);
}

} // namespace

ZonePreview computeZonePreview(const QList<ZoneServiceRecord> &service, const ZoneReadResult &file)
{
    ZonePreview preview;
    preview.unsupported = file.unsupported;
    preview.skipped = file.skipped;

    // Default-line records are the ones a file speaks for.
    QList<int> candidates;
    QHash<QString, QList<int>> byData;
    for (int i = 0; i < service.size(); ++i) {
        if (service[i].viewID != 0) {
            preview.notExpressible.append(service[i]);
            continue;
        }
        candidates.append(i);
        // Paused records are included here, so a file record with the same data pairs with one and
        // is not added a second time.
        byData[dataKey(service[i].entry)].append(i);
    }

    QVector<bool> matched(service.size(), false);
    QList<ZoneEntry> rest;
    for (const ZoneEntry &e : file.entries) {
        QList<int> &same = byData[dataKey(e)];
        if (same.isEmpty()) {
            rest.append(e);
            continue;
        }
        // Taking the index out lets duplicates pair one to one; a second equal file record needs a
        // second service record.
        const int i = same.takeFirst();
        matched[i] = true;
        if (sameSettings(service[i].entry, e))
            preview.unchanged.append(e);
        else
            preview.changed.append(ZoneChange { service[i], e });
    }

    // Left-over active records by owner and type, for changed values.
    QHash<QString, QList<int>> byOwner;
    for (const int i : qAsConst(candidates)) {
        if (!matched[i] && !service[i].paused)
            byOwner[ownerKey(service[i].entry)].append(i);
    }
    for (const ZoneEntry &e : qAsConst(rest)) {
        QList<int> &same = byOwner[ownerKey(e)];
        if (same.isEmpty()) {
            preview.added.append(e);
            continue;
        }
        const int i = same.takeFirst();
        matched[i] = true;
        preview.changed.append(ZoneChange { service[i], e });
    }

    for (const int i : qAsConst(candidates)) {
        if (matched[i])
            continue;
        if (service[i].paused)
            preview.notExpressible.append(service[i]);
        else
            preview.onlyOnService.append(service[i]);
    }
    return preview;
}
