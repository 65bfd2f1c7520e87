#pragma once

struct DMsg;
struct Domain;
struct Group;
struct Record;

// Names what a handler works on by its service IDs, so that it survives a wait.
//
// Every call to the service waits in a nested event loop in which other handlers
// may reload the domain list (freeing every Domain and Record) or the groups or
// messages. A handler therefore keeps a reference, never a pointer, across a wait,
// and asks the reference for the live object afterwards; a null answer means the
// object is gone and the handler stops.
struct EntityRef
{
    int domainID = 0;
    int recordID = 0;
    int groupID = 0;
    int messageID = 0;

    static EntityRef toDomain(const Domain *dm);
    static EntityRef toDomain(int domainID);
    // A record of a domain: the domain's ID comes from the record's domain.
    static EntityRef toRecord(const Record *rec);
    static EntityRef toRecord(int domainID, int recordID);
    static EntityRef toGroup(int groupID);
    static EntityRef toMessage(int messageID);

    // The live objects the IDs name, looked up again in g_user's lists (the first
    // with the ID); null when there is none.
    Domain *domain() const;
    Record *record() const;
    Group *group() const;
    DMsg *message() const;

    // True when dm is an element of g_user's domain list (not a caller's copy).
    static bool isListed(const Domain *dm);
};
