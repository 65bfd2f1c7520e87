#pragma once

#include <QString>

struct sqlite3;

// The zones as PowerDNS serves them. PowerDNS's generic SQLite backend reads a
// second database file beside the sandbox's own (its standard schema, plus a
// column that ties each row to the sandbox's record). The sandbox attaches that
// file as "dns" to its connection; triggers on its records and domains note every
// change, whatever code made it, and publish() writes the changed rows to the
// served copy before the transaction commits, so both files change in the same
// transaction. The sandbox's own tables stay the truth: on every start the served
// copy is rebuilt from them.
//
// What is served: every record of every running domain (paused records and all
// records of paused domains are kept but marked disabled, which PowerDNS does not
// serve), records of every line to everyone (there is one view), and for each zone
// an SOA whose serial grows with every change and the NS records of its plan's
// name-server group.
namespace DnsPublication {

// The served database for the sandbox database at `dbPath`.
QString pathFor(const QString &dbPath);

// Attaches the served database, installs the functions and triggers on this
// connection and rebuilds the served copy. Throws DatabaseError.
void attach(sqlite3 *db, const QString &dbPath);

// Carries this transaction's changes over to the served copy (Transaction::commit
// calls it). Throws DatabaseError.
void publish(sqlite3 *db);
// Lets go of what publish() prepared for this connection; before it is closed.
void detach(sqlite3 *db);

// PowerDNS's text form of a record value ("content" column).
QString content(const QString &type, const QString &value);
// The owner name of a host in a zone, without the final dot.
QString ownerName(const QString &host, const QString &zone);

} // namespace DnsPublication
