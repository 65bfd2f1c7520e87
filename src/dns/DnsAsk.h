#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Asking one authoritative server, with ldns. Blocking: the live check runs these
// on worker threads, never on the window's thread.
namespace DnsAsk {

// A server to ask: an address (IPv4 or IPv6 literal) and a port.
struct Server
{
    QString label; // as the user sees it: the name it came from, or the address
    QString address; // empty when the name could not be resolved
    quint16 port = 53;
    QString problem; // why there is no address
};

struct Question
{
    QString name; // absolute, ASCII, without the final dot
    QString type; // "A", "MX", ...
};

struct Answer
{
    bool replied = false;
    QString rcode; // "NOERROR", "NXDOMAIN", "REFUSED", ...
    // The answer section's records of the asked type at the asked name, as the
    // record data in text (names absolute, lower case); at most MaxRecords, each
    // at most MaxText characters.
    QStringList records;
    QString problem; // why there was no reply
};

constexpr int MaxRecords = 32;
constexpr int MaxText = 300;

// Asks every question in turn over UDP (TCP when the reply is truncated), each
// with the time limit. Once the server has not replied, the remaining questions
// are not asked and get the same answer.
QList<Answer> askAll(const Server &server, const QList<Question> &questions, int timeoutMs);

// Servers from a list such as "127.0.0.1:5300, [::1]:53, ns1.example.net": addresses
// are used as they are; names are resolved with the system's resolver (blocking),
// one server per address found.
QList<Server> resolveServers(const QStringList &entries);
// Frees what ldns's use of OpenSSL keeps per thread (its random generator, for
// the questions' IDs); a worker thread calls it when its questions are done, since
// pool threads may outlive the work and the process.
void releaseThreadState();
// Splits "a, b c" into entries.
QStringList splitServerList(const QString &list);

// The record data as askAll() reports it for a record the service holds (for MX,
// the priority comes first). Empty when ldns cannot read the value.
QString expectedText(const QString &type, const QString &value, int mx);

} // namespace DnsAsk
