#pragma once

#include "ZonePreview.h"

// One call of an import run.
struct ZonePlanStep
{
    enum Kind { Add, Change, Delete };
    Kind kind = Add;
    // Index into the preview's `added`, `changed` or `onlyOnService`.
    int index = 0;
    // For Add and Change: the deletions (indexes into `onlyOnService`) that run
    // before this step because the service would refuse it while they exist. When
    // this step fails, the ones that were deleted are created again.
    QList<int> replaces;
    // True for the first step of an owner name: a run is stopped only here, never
    // between a deletion and the addition that takes its place.
    bool startsOwner = false;
};

// Orders the chosen changes of an import so that no record is lost to a refusal.
// Per owner name, in the order the names first appear: deletions that would make
// the service refuse an addition of the same name come first (a CNAME beside other
// data, or the same type and data on the same line), then the additions and
// changes, then the other deletions — so that a name keeps its old records until
// the new ones are in, wherever the service allows both at once.
QList<ZonePlanStep> planZoneImport(const ZonePreview &preview, const QList<int> &added,
                                   const QList<int> &changed, const QList<int> &deleted);

// True when the service refuses `addition` while `existing` is on the same line of
// the same owner name.
bool zoneRecordsConflict(const ZoneEntry &addition, const ZoneEntry &existing);
