#pragma once

struct Domain;
struct Record;

// What the record page remembers between handlers: the domain it shows, by ID.
//
// Every wait for the service runs a nested event loop in which another handler may
// reload the domain list (which frees every Domain) or a domain's records (which
// frees every Record). The page therefore never trusts a pointer it held across a
// wait: it looks the pointer up again in the live lists, comparing addresses only,
// and checks the ID it carried alongside.
class RecordPageState
{
public:
    // ID of the domain whose records the page shows; 0 before the first showing.
    int domainID = 0;

    // The live domain with this ID: `hint` when it is still an element of the
    // domain list with that ID, else the first element with the ID, else null.
    static Domain *findDomain(Domain *hint, int domainsID);
    // True when `rec` is the address of an element of dm's records whose
    // recordID is `recordID`. `rec` is never dereferenced unless it is live.
    static bool holdsRecord(const Domain *dm, const Record *rec, int recordID);
    // True when `rec` is an element of any loaded domain's records with that ID.
    static bool isLoadedRecord(const Record *rec, int recordID);
    // The element of dm's records with this ID, or null.
    static Record *recordByID(Domain *dm, int recordID);
};
