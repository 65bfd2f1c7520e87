#pragma once

struct Domain;
struct Group;

// Finds loaded entities by their server IDs. Pages keep IDs rather than pointers
// into User's lists, because any wait for the server may reload those lists; they
// look the entity up again whenever they need it.
namespace DomainLookup {

// The first domain of g_user.domainList with this domainsID; null when none.
Domain *domainByID(int domainsID);
// The first group of g_user.groupList with this groupID; null when none.
Group *groupByID(int groupID);

} // namespace DomainLookup
