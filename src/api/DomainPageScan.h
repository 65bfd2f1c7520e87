#pragma once

#include <QByteArray>
#include <QVector>

class QJsonValue;

// What the paging of the domain list needs from one page: each entry's ID and
// plan, in order.
//
// scan() reads them straight from the reply's bytes, without building the
// reply, when it has the plain form the service sends: strings without escapes
// in clean UTF-8, whole numbers, and the keys that are read given once each.
// For such a reply it finds exactly what the full read finds (a reply with code
// 0, and entriesOf() of its "data"); any other reply is left to the full read.
// The domain list uses it to ask for the next page before parsing this one.
class DomainPageScan
{
public:
    struct Entry
    {
        int domainsID = 0;
        int nsGroupID = 100;

        bool operator==(const Entry &other) const
        {
            return domainsID == other.domainsID && nsGroupID == other.nsGroupID;
        }
    };

    // The entries of a page's "data" as the full read gives them: "domainsID" as
    // decimal text, "nsGroupID" as a number or decimal text with 100 for none.
    static QVector<Entry> entriesOf(const QJsonValue &data);

    // True when `reply` has the plain form and code 0; `entries` then holds what
    // entriesOf() finds in its "data". False leaves `entries` undefined.
    static bool scan(const QByteArray &reply, QVector<Entry> &entries);
};
