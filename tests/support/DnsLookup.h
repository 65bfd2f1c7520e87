#pragma once

#include <QString>
#include <QStringList>

// One DNS question to a test's own server on 127.0.0.1, asked with ldns the way
// dig would (not recursive, UDP, TCP when the reply is truncated).
struct DnsAnswer
{
    bool replied = false;
    QString rcode; // "NOERROR", "NXDOMAIN", "REFUSED", ...
    // The answer section's records of the asked type, as "rdata" text with names
    // absolute and in lower case (e.g. "10 mx1.example.com." or "\"v=spf1 ~all\"").
    QStringList records;
    bool authoritative = false;
};

DnsAnswer dnsLookup(quint16 port, const QString &name, const QString &type);
// The serial of the zone's SOA, or -1 without one.
qint64 dnsSerial(quint16 port, const QString &zone);
