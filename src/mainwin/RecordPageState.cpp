#include "RecordPageState.h"

#include "User.h"

// The lists are only ever read here, through const access: a non-const walk would
// detach a shared list and move every element, invalidating the very pointers the
// pages hold.

Domain *RecordPageState::findDomain(Domain *hint, int domainsID)
{
    const Domain *sameID = nullptr;
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if (dm.domainsID != domainsID)
            continue;
        if (&dm == hint)
            return hint;
        if (!sameID)
            sameID = &dm;
    }
    return const_cast<Domain *>(sameID);
}

bool RecordPageState::holdsRecord(const Domain *dm, const Record *rec, int recordID)
{
    if (!dm || !rec)
        return false;
    for (const Record &r : dm->records) {
        if (&r == rec)
            return r.recordID == recordID;
    }
    return false;
}

bool RecordPageState::isLoadedRecord(const Record *rec, int recordID)
{
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if (holdsRecord(&dm, rec, recordID))
            return true;
    }
    return false;
}

Record *RecordPageState::recordByID(Domain *dm, int recordID)
{
    if (!dm)
        return nullptr;
    for (const Record &r : qAsConst(dm->records)) {
        if (r.recordID == recordID)
            return const_cast<Record *>(&r);
    }
    return nullptr;
}
