/*
 * Turns the chosen indexes of a preview into an ordered list of calls, one block per owner name.
 * The indexes are grouped by owner first; each block then takes its changes and additions, pulls
 * the deletions they collide with ahead of them and leaves the other deletions for the end. Steps
 * hold indexes, not records, so a plan has meaning only beside the same unaltered preview.
 */
#include "ZoneImportPlan.h"

#include <QHash>

namespace {

QString ownerOf(const ZoneEntry &e)
{
    return e.host.isEmpty() ? QStringLiteral("@") : e.host.toLower();
}

QString dataOf(const ZoneEntry &e)
{
    QString value = e.value;
    // TXT data keeps its case and final dot because both are content; "Mail.Example.com." in
    // another type compares as "mail.example.com".
    if (e.type != QLatin1String("TXT")) {
        value = value.toLower();
        if (value.endsWith(QLatin1Char('.')))
            value.chop(1);
    }
    return value;
}

struct OwnerSteps
{
    QList<int> added, changed, deleted;
};

} // namespace

bool zoneRecordsConflict(const ZoneEntry &addition, const ZoneEntry &existing)
{
    if (ownerOf(addition) != ownerOf(existing))
        return false;
    const QString cname = QStringLiteral("CNAME");
    // Tested before the data, so two CNAMEs with different targets conflict too.
    if (addition.type.toUpper() == cname || existing.type.toUpper() == cname)
        return true;
    return addition.type.toUpper() == existing.type.toUpper() && dataOf(addition) == dataOf(existing);
}

QList<ZonePlanStep> planZoneImport(const ZonePreview &preview, const QList<int> &added,
                                   const QList<int> &changed, const QList<int> &deleted)
{
    // QHash has no dependable order, so this list remembers when each name first appeared.
    QStringList owners;
    QHash<QString, OwnerSteps> byOwner;
    // The returned reference is used at once, since a later insertion into the hash may invalidate
    // it.
    auto group = [&](const ZoneEntry &e) -> OwnerSteps & {
        const QString owner = ownerOf(e);
        if (!byOwner.contains(owner))
            owners.append(owner);
        return byOwner[owner];
    };
    for (const int i : added)
        group(preview.added[i]).added.append(i);
    for (const int i : changed)
        group(preview.changed[i].to).changed.append(i);
    for (const int i : deleted)
        group(preview.onlyOnService[i].entry).deleted.append(i);

    QList<ZonePlanStep> plan;
    for (const QString &owner : qAsConst(owners)) {
        const OwnerSteps &steps = byOwner[owner];
        const int first = plan.size();
        // The deletions each addition or change waits for.
        auto blockers = [&](const ZoneEntry &e) {
            QList<int> out;
            for (const int d : steps.deleted) {
                if (zoneRecordsConflict(e, preview.onlyOnService[d].entry))
                    out.append(d);
            }
            return out;
        };
        // Held back until every blocking deletion is known, because those must precede the whole
        // group.
        QList<ZonePlanStep> later;
        QList<int> early;
        auto addStep = [&](ZonePlanStep::Kind kind, int index, const ZoneEntry &e) {
            ZonePlanStep step;
            step.kind = kind;
            step.index = index;
            step.replaces = blockers(e);
            for (const int d : qAsConst(step.replaces)) {
                // One deletion can block several steps: each lists it in `replaces`, but it runs
                // once.
                if (!early.contains(d))
                    early.append(d);
            }
            later.append(step);
        };
        for (const int i : steps.changed)
            addStep(ZonePlanStep::Change, i, preview.changed[i].to);
        for (const int i : steps.added)
            addStep(ZonePlanStep::Add, i, preview.added[i]);
        // Adding a CNAME at www with its A and AAAA records chosen for deletion gives Delete,
        // Delete, Add.
        for (const int d : qAsConst(early))
            plan.append(ZonePlanStep { ZonePlanStep::Delete, d, {}, false });
        plan += later;
        for (const int d : steps.deleted) {
            if (!early.contains(d))
                plan.append(ZonePlanStep { ZonePlanStep::Delete, d, {}, false });
        }
        if (plan.size() > first)
            plan[first].startsOwner = true;
    }
    return plan;
}
