/*
 * Builds references that hold bare IDs and turns them back into live objects by searching g_user's
 * lists anew on each call. Nothing is cached, so an answer reflects the lists as they stand at
 * that moment. An ID of 0 stands for "not set", and a record is found only through its domain.
 */
#include "EntityRef.h"

#include "User.h"

// The lists are walked through const access only: a non-const walk would detach a
// shared list and move every element, invalidating the pointers handed out.
namespace {

template <typename T, typename Id> T *firstWith(const QList<T> &list, Id id)
{
    for (const T &item : list) {
        if (id(item))
            return const_cast<T *>(&item);
    }
    // Also the answer for an empty list.
    return nullptr;
}

} // namespace

EntityRef EntityRef::toDomain(const Domain *dm)
{
    return toDomain(dm ? dm->domainsID : 0);
}

EntityRef EntityRef::toDomain(int domainID)
{
    EntityRef ref;
    ref.domainID = domainID;
    return ref;
}

EntityRef EntityRef::toRecord(const Record *rec)
{
    if (!rec)
        return EntityRef();
    // A record without a domain gets domain ID 0, so record() later answers null.
    return toRecord(rec->dm ? rec->dm->domainsID : 0, rec->recordID);
}

EntityRef EntityRef::toRecord(int domainID, int recordID)
{
    EntityRef ref;
    ref.domainID = domainID;
    ref.recordID = recordID;
    return ref;
}

EntityRef EntityRef::toGroup(int groupID)
{
    EntityRef ref;
    ref.groupID = groupID;
    return ref;
}

EntityRef EntityRef::toMessage(int messageID)
{
    EntityRef ref;
    ref.messageID = messageID;
    return ref;
}

Domain *EntityRef::domain() const
{
    if (domainID == 0)
        return nullptr;
    return firstWith(g_user.domainList, [this](const Domain &dm) { return dm.domainsID == domainID; });
}

Record *EntityRef::record() const
{
    // The domain is resolved first, because records are searched only within their own domain's
    // list.
    const Domain *dm = domain();
    if (!dm || recordID == 0)
        return nullptr;
    return firstWith(dm->records, [this](const Record &r) { return r.recordID == recordID; });
}

Group *EntityRef::group() const
{
    // Unlike the other lookups, 0 is not turned away here: a listed group with ID 0 can be found.
    return firstWith(g_user.groupList, [this](const Group &g) { return g.groupID == groupID; });
}

DMsg *EntityRef::message() const
{
    if (messageID == 0)
        return nullptr;
    auto sameID = [this](const DMsg &m) { return m.msgID == messageID; };
    // The three lists are tried in a fixed order, so an ID present in several yields the
    // notification first.
    if (DMsg *m = firstWith(g_user.informList, sameID))
        return m;
    if (DMsg *m = firstWith(g_user.newsList, sameID))
        return m;
    return firstWith(g_user.announcementList, sameID);
}

bool EntityRef::isListed(const Domain *dm)
{
    // Compares addresses only and never reads through dm, so a copy with the same domainsID does
    // not count.
    return dm && firstWith(g_user.domainList, [dm](const Domain &d) { return &d == dm; });
}
