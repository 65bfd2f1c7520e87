/*
 * Searches the loaded lists from front to back and returns a pointer into them, good only until
 * the list changes.
 */
#include "DomainLookup.h"

#include "User.h"

namespace DomainLookup {

Domain *domainByID(int domainsID)
{
    for (Domain &domain : g_user.domainList) {
        if (domain.domainsID == domainsID)
            return &domain;
    }
    return nullptr;
}

Group *groupByID(int groupID)
{
    for (Group &group : g_user.groupList) {
        if (group.groupID == groupID)
            return &group;
    }
    return nullptr;
}

} // namespace DomainLookup
