/*
 * Keeps a second SQLite file, attached as "dns", in step with the sandbox's record and domain
 * tables. attach() must come first: it registers the SQL functions, creates the tables and
 * temporary triggers and rebuilds every zone. From then on the triggers log changed ids in
 * temp.dns_pending, and publish(), run before the commit, turns that log into served rows and a
 * higher zone serial. The row text comes from ownerName(), content() and the SOA and NS helpers,
 * which the SQL calls as functions. publish() keeps its compiled statements per connection, and
 * detach() must free them before the connection closes.
 */
#include "DnsPublication.h"

#include "DatabaseError.h"
#include "Plan.h"

#include <QByteArray>
#include <QFileInfo>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Fills the last field of the SOA text. The ttl column of the SOA and NS rows is a literal 600 in
// rebuildZones(), so a change here does not reach it.
constexpr int SoaTtl = 600;
// A DNS character string carries its length in one byte, so it holds at most 255 bytes.
constexpr int TxtChunk = 255;

// PowerDNS's own tables (its generic SQLite schema), with sandbox_id tying a row to
// the sandbox record it serves; the zone's SOA and NS rows have none.
const char *const ServedSchema = R"sql(
CREATE TABLE IF NOT EXISTS dns.domains (
    id INTEGER PRIMARY KEY,
    name VARCHAR(255) NOT NULL COLLATE NOCASE,
    master VARCHAR(128) DEFAULT NULL,
    last_check INTEGER DEFAULT NULL,
    type VARCHAR(8) NOT NULL,
    notified_serial INTEGER DEFAULT NULL,
    account VARCHAR(40) DEFAULT NULL,
    options VARCHAR(65535) DEFAULT NULL,
    catalog VARCHAR(255) DEFAULT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS dns.name_index ON domains(name);
CREATE INDEX IF NOT EXISTS dns.catalog_idx ON domains(catalog);
CREATE TABLE IF NOT EXISTS dns.records (
    id INTEGER PRIMARY KEY,
    domain_id INTEGER DEFAULT NULL,
    name VARCHAR(255) DEFAULT NULL,
    type VARCHAR(10) DEFAULT NULL,
    content VARCHAR(65535) DEFAULT NULL,
    ttl INTEGER DEFAULT NULL,
    prio INTEGER DEFAULT NULL,
    disabled BOOLEAN DEFAULT 0,
    ordername VARCHAR(255),
    auth BOOL DEFAULT 1,
    sandbox_id INTEGER DEFAULT NULL
);
CREATE INDEX IF NOT EXISTS dns.records_lookup_idx ON records(name, type);
CREATE INDEX IF NOT EXISTS dns.records_lookup_id_idx ON records(domain_id, name, type);
CREATE INDEX IF NOT EXISTS dns.records_order_idx ON records(domain_id, ordername);
CREATE INDEX IF NOT EXISTS dns.records_sandbox_idx ON records(sandbox_id);
CREATE TABLE IF NOT EXISTS dns.supermasters (
    ip VARCHAR(64) NOT NULL,
    nameserver VARCHAR(255) NOT NULL COLLATE NOCASE,
    account VARCHAR(40) NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS dns.ip_nameserver_pk ON supermasters(ip, nameserver);
CREATE TABLE IF NOT EXISTS dns.comments (
    id INTEGER PRIMARY KEY,
    domain_id INTEGER NOT NULL,
    name VARCHAR(255) NOT NULL,
    type VARCHAR(10) NOT NULL,
    modified_at INT NOT NULL,
    account VARCHAR(40) DEFAULT NULL,
    comment VARCHAR(65535) NOT NULL
);
CREATE INDEX IF NOT EXISTS dns.comments_idx ON comments(domain_id, name, type);
CREATE INDEX IF NOT EXISTS dns.comments_order_idx ON comments(domain_id, modified_at);
CREATE TABLE IF NOT EXISTS dns.domainmetadata (
    id INTEGER PRIMARY KEY,
    domain_id INT NOT NULL,
    kind VARCHAR(32) COLLATE NOCASE,
    content TEXT
);
CREATE INDEX IF NOT EXISTS dns.domainmetaidindex ON domainmetadata(domain_id);
CREATE TABLE IF NOT EXISTS dns.cryptokeys (
    id INTEGER PRIMARY KEY,
    domain_id INT NOT NULL,
    flags INT NOT NULL,
    active BOOL,
    published BOOL DEFAULT 1,
    content TEXT
);
CREATE INDEX IF NOT EXISTS dns.domainidindex ON cryptokeys(domain_id);
CREATE TABLE IF NOT EXISTS dns.tsigkeys (
    id INTEGER PRIMARY KEY,
    name VARCHAR(255) COLLATE NOCASE,
    algorithm VARCHAR(50) COLLATE NOCASE,
    secret VARCHAR(255)
);
CREATE UNIQUE INDEX IF NOT EXISTS dns.namealgoindex ON tsigkeys(name, algorithm);
CREATE TABLE IF NOT EXISTS main.zone_serials (
    domain_id INTEGER PRIMARY KEY,
    serial INTEGER NOT NULL
);
)sql";

// The zones (by id) that a rebuild covers: all of them, or those whose domain row
// changed in this transaction.
const char *const AllZones = "SELECT id FROM main.domains";
// A pending row with a null record_id stands for a change to the domain itself, which alters its
// SOA, NS and record rows together, so the whole zone is rebuilt.
const char *const ChangedZones = "SELECT domain_id FROM temp.dns_pending WHERE record_id IS NULL";

// Writes the served rows of the given zones afresh (domain row, SOA, NS, records).
std::string rebuildZones(const std::string &zones)
{
    // The order matters: old rows go first, and the serial must exist before the SOA insert, which
    // joins zone_serials. A serial is deleted only when its domain is gone, and INSERT OR IGNORE
    // leaves a present one alone, so a rebuild never sets a zone's serial back. A new zone starts
    // at the current Unix time. For a deleted domain the deletes still apply, but the inserts find
    // no row in main.domains. The zones text is pasted into the SQL as it is, so it must be a
    // fixed SELECT and never hold user input.
    return "DELETE FROM dns.records WHERE domain_id IN (" + zones
        + "); "
          "DELETE FROM dns.domains WHERE id IN ("
        + zones
        + "); "
          "DELETE FROM main.zone_serials WHERE domain_id IN ("
        + zones
        + ") "
          "AND domain_id NOT IN (SELECT id FROM main.domains); "
          "INSERT OR IGNORE INTO main.zone_serials (domain_id, serial) "
          "SELECT id, CAST(strftime('%s', 'now') AS INTEGER) FROM main.domains WHERE id IN ("
        + zones
        + "); "
          "INSERT INTO dns.domains (id, name, type) SELECT id, name, 'NATIVE' FROM main.domains "
          "WHERE id IN ("
        + zones
        + "); "
          "INSERT INTO dns.records (domain_id, name, type, content, ttl, prio, disabled, auth) "
          "SELECT d.id, d.name, 'SOA', dns_soa(d.name, d.ns_group_id, s.serial), 600, 0, d.state <> 0, 1 "
          "FROM main.domains d JOIN main.zone_serials s ON s.domain_id = d.id WHERE d.id IN ("
        + zones
        + "); "
          "INSERT INTO dns.records (domain_id, name, type, content, ttl, prio, disabled, auth) "
          "SELECT d.id, d.name, 'NS', dns_ns(d.ns_group_id, n.k), 600, 0, d.state <> 0, 1 "
          "FROM main.domains d, (SELECT 0 AS k UNION ALL SELECT 1) n WHERE d.id IN ("
        + zones
        + "); "
          "INSERT INTO dns.records (domain_id, name, type, content, ttl, prio, disabled, auth, sandbox_id) "
          "SELECT d.id, dns_name(r.host, d.name), r.type, dns_content(r.type, r.value), r.ttl, r.mx, "
          "(r.state <> 0 OR d.state <> 0), 1, r.id FROM main.records r JOIN main.domains d ON d.id = "
          "r.domain_id "
          "WHERE d.id IN ("
        + zones + "); ";
}

// The records changed in this transaction, in zones not rebuilt whole; then every
// changed zone's serial moves on and its SOA is rewritten. The SOA rows are found
// through their zone: "+sandbox_id" keeps SQLite from choosing the sandbox_id
// index, where every SOA and NS row of every zone shares the NULL key (10,000
// zones: 6.5 ms a change instead of 0.01 ms).
const char *const PublishRecordsSql = R"sql(
DELETE FROM dns.records WHERE sandbox_id IN (SELECT record_id FROM temp.dns_pending WHERE record_id IS NOT NULL)
    AND domain_id NOT IN (SELECT domain_id FROM temp.dns_pending WHERE record_id IS NULL);
INSERT INTO dns.records (domain_id, name, type, content, ttl, prio, disabled, auth, sandbox_id)
    SELECT d.id, dns_name(r.host, d.name), r.type, dns_content(r.type, r.value), r.ttl, r.mx,
           (r.state <> 0 OR d.state <> 0), 1, r.id
    FROM main.records r JOIN main.domains d ON d.id = r.domain_id
    WHERE r.id IN (SELECT record_id FROM temp.dns_pending WHERE record_id IS NOT NULL)
      AND d.id NOT IN (SELECT domain_id FROM temp.dns_pending WHERE record_id IS NULL);
UPDATE main.zone_serials SET serial = serial + 1 WHERE domain_id IN (SELECT domain_id FROM temp.dns_pending);
UPDATE dns.records SET content = (SELECT dns_soa(d.name, d.ns_group_id, s.serial)
                                  FROM main.domains d JOIN main.zone_serials s ON s.domain_id = d.id
                                  WHERE d.id = dns.records.domain_id)
    WHERE domain_id IN (SELECT domain_id FROM temp.dns_pending) AND type = 'SOA' AND +sandbox_id IS NULL;
DELETE FROM temp.dns_pending;
)sql";

// Triggers note what changed; SQLite does not let a trigger write to another
// database, so publish() carries the changes over before the transaction commits.
const char *const TriggerSql = R"sql(
CREATE TEMP TABLE IF NOT EXISTS dns_pending (domain_id INTEGER NOT NULL, record_id INTEGER);
CREATE TEMP TRIGGER dns_record_insert AFTER INSERT ON main.records BEGIN
    INSERT INTO dns_pending VALUES (NEW.domain_id, NEW.id);
END;
CREATE TEMP TRIGGER dns_record_update AFTER UPDATE ON main.records BEGIN
    INSERT INTO dns_pending VALUES (OLD.domain_id, OLD.id);
    INSERT INTO dns_pending VALUES (NEW.domain_id, NEW.id);
END;
CREATE TEMP TRIGGER dns_record_delete AFTER DELETE ON main.records BEGIN
    INSERT INTO dns_pending VALUES (OLD.domain_id, OLD.id);
END;
CREATE TEMP TRIGGER dns_domain_insert AFTER INSERT ON main.domains BEGIN
    INSERT INTO dns_pending VALUES (NEW.id, NULL);
END;
CREATE TEMP TRIGGER dns_domain_update AFTER UPDATE OF state, ns_group_id, name ON main.domains BEGIN
    INSERT INTO dns_pending VALUES (NEW.id, NULL);
END;
CREATE TEMP TRIGGER dns_domain_delete AFTER DELETE ON main.domains BEGIN
    INSERT INTO dns_pending VALUES (OLD.id, NULL);
END;
)sql";

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free, because SQLite allocated the message and the exception outlives
        // it.
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError("served zones: " + reason);
    }
}

// The statements publish() runs at every commit, prepared once per connection:
// compiled afresh each time, they cost more than the change they publish (about
// 0.9 ms a record created, most of it in SQLite's parser).
struct PublishStatements
{
    // Asks whether anything is pending, so that a commit without DNS changes skips all the steps.
    sqlite3_stmt *pending = nullptr;
    // Kept in the order of the SQL text, since later statements rely on the rows that earlier ones
    // wrote.
    std::vector<sqlite3_stmt *> steps;
};

// Guards the map only. Running the statements is covered by the lock that callers hold on the
// connection itself.
std::mutex preparedMutex;
std::unordered_map<sqlite3 *, PublishStatements> prepared;

sqlite3_stmt *prepareOne(sqlite3 *db, const char *sql, const char **tail)
{
    sqlite3_stmt *statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    // On return, tail points just past the one statement that was compiled.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, tail) != SQLITE_OK)
        throw DatabaseError(std::string("served zones: ") + sqlite3_errmsg(db));
    return statement;
}

PublishStatements prepareStatements(sqlite3 *db, const std::string &sql)
{
    PublishStatements made;
    // Compiling resolves table and function names, so attach() must already have created
    // dns_pending, the served tables and the dns_ functions on this connection.
    made.pending = prepareOne(db, "SELECT 1 FROM temp.dns_pending LIMIT 1", nullptr);
    const char *next = sql.c_str();
    while (next && *next) {
        const char *tail = nullptr;
        // A statement of white space alone comes back as null.
        if (sqlite3_stmt *statement = prepareOne(db, next, &tail))
            made.steps.push_back(statement);
        next = tail;
    }
    return made;
}

void runToEnd(sqlite3 *db, sqlite3_stmt *statement)
{
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW)
        result = sqlite3_step(statement);
    // Reset comes before the error check so that a failed statement is also ready for its next
    // run. It does not wipe the message that sqlite3_errmsg() returns below.
    sqlite3_reset(statement);
    if (result != SQLITE_DONE)
        throw DatabaseError(std::string("served zones: ") + sqlite3_errmsg(db));
}

QString textArg(sqlite3_value *value)
{
    // SQL NULL arrives as a null pointer and becomes an empty text, which ownerName() treats like
    // "@".
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text) : QString();
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, as the byte array is gone once this
    // function returns.
    sqlite3_result_text(context, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

QString nameServer(int nsGroupID, int index)
{
    // An unknown group falls back to the free plan, which must therefore exist. An index past the
    // end falls back to the first server: the SQL asks for 0 and 1, so a plan with a single server
    // yields that name twice.
    const Plan *plan = Plans::find(nsGroupID);
    if (!plan)
        plan = Plans::find(Plans::Free);
    return plan->nameServers.value(index, plan->nameServers.value(0));
}

void dnsName(sqlite3_context *context, int, sqlite3_value **args)
{
    resultText(context, DnsPublication::ownerName(textArg(args[0]), textArg(args[1])));
}

void dnsContent(sqlite3_context *context, int, sqlite3_value **args)
{
    resultText(context, DnsPublication::content(textArg(args[0]), textArg(args[1])));
}

void dnsNs(sqlite3_context *context, int, sqlite3_value **args)
{
    resultText(context,
               nameServer(sqlite3_value_int(args[0]), sqlite3_value_int(args[1])) + QLatin1Char('.'));
}

void dnsSoa(sqlite3_context *context, int, sqlite3_value **args)
{
    const QString zone = textArg(args[0]);
    const QString primary = nameServer(sqlite3_value_int(args[1]), 0);
    // The serial field of an SOA is 32 bits wide, while the stored counter is 64-bit: 4294967296
    // is served as 0, which serial arithmetic treats as the next step after 4294967295.
    const qint64 serial = sqlite3_value_int64(args[2]) & 0xffffffffLL;
    // For zone "example.org", server "ns1.example.net" and serial 1700000000 this gives
    // "ns1.example.net. hostmaster.example.org. 1700000000 3600 600 604800 600".
    resultText(context,
               QStringLiteral("%1. hostmaster.%2. %3 3600 600 604800 %4")
                   .arg(primary, zone)
                   .arg(serial)
                   .arg(SoaTtl));
}

void addFunction(sqlite3 *db, const char *name, int args,
                 void (*function)(sqlite3_context *, int, sqlite3_value **))
{
    // SQLite checks the argument count, so the callbacks can index args without looking. The
    // deterministic flag lets it reuse a result for equal arguments, so a callback may depend on
    // nothing that changes while the connection is open, and that includes the plans' name
    // servers.
    if (sqlite3_create_function(db, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function,
                                nullptr, nullptr)
        != SQLITE_OK)
        throw DatabaseError(std::string("cannot add SQL function ") + name);
}

// One character string of a TXT value, quoted, with quotes, backslashes and bytes
// outside printable ASCII escaped as \DDD.
QString quoted(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A quote or backslash gets one backslash before it; other bytes outside 0x20 to 0x7e
        // become three decimal digits, not octal. Tab (9) turns into \009 and the byte 0xE9 into
        // \233. The padding to three digits matters, or a digit following the byte would be read
        // as part of it.
        if (byte == '"' || byte == '\\') {
            out += QLatin1Char('\\');
            out += QLatin1Char(c);
        } else if (byte < 0x20 || byte >= 0x7f)
            out += QStringLiteral("\\%1").arg(byte, 3, 10, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out + QLatin1Char('"');
}
} // namespace

namespace DnsPublication {

QString pathFor(const QString &dbPath)
{
    return dbPath + QStringLiteral(".dns");
}

QString ownerName(const QString &host, const QString &zone)
{
    const QString lowerZone = zone.toLower();
    if (host.isEmpty() || host == QLatin1String("@"))
        return lowerZone;
    return host.toLower() + QLatin1Char('.') + lowerZone;
}

QString content(const QString &type, const QString &value)
{
    if (type == QLatin1String("TXT")) {
        const QByteArray bytes = value.toUtf8();
        QStringList strings;
        // 600 bytes become strings of 255, 255 and 90. The second condition gives an empty value
        // one pass, so it is served as "" and not as no string at all. A cut may fall inside a
        // UTF-8 character, which does no harm since such bytes are escaped one by one.
        for (int at = 0; at < bytes.size() || strings.isEmpty(); at += TxtChunk)
            strings.append(quoted(bytes.mid(at, TxtChunk)));
        return strings.join(QLatin1Char(' '));
    }
    // These types hold a host name, which is written in full with its final dot:
    // "Mail.Example.org" becomes "mail.example.org.". An MX preference is not part of this text,
    // as it goes to the prio column.
    if (type == QLatin1String("CNAME") || type == QLatin1String("MX") || type == QLatin1String("NS")) {
        const QString name = value.toLower();
        return name.endsWith(QLatin1Char('.')) ? name : name + QLatin1Char('.');
    }
    return value;
}

void attach(sqlite3 *db, const QString &dbPath)
{
    // The functions have to be registered before the rebuild below and before publish() compiles
    // its SQL, since both call them.
    addFunction(db, "dns_name", 2, dnsName);
    addFunction(db, "dns_content", 2, dnsContent);
    addFunction(db, "dns_ns", 2, dnsNs);
    addFunction(db, "dns_soa", 3, dnsSoa);

    sqlite3_stmt *attachStatement = nullptr;
    // The path is bound as a parameter, so a quote in a directory name needs no escaping.
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS dns", -1, &attachStatement, nullptr) != SQLITE_OK)
        throw DatabaseError(sqlite3_errmsg(db));
    const QByteArray served = QFileInfo(pathFor(dbPath)).absoluteFilePath().toUtf8();
    sqlite3_bind_text(attachStatement, 1, served.constData(), served.size(), SQLITE_TRANSIENT);
    const int attached = sqlite3_step(attachStatement);
    sqlite3_finalize(attachStatement);
    if (attached != SQLITE_DONE)
        throw DatabaseError("cannot attach " + served.toStdString() + ": " + sqlite3_errmsg(db));
    exec(db, "PRAGMA dns.journal_mode=WAL");
    exec(db, "PRAGMA dns.synchronous=NORMAL");

    // The triggers are temporary, so they see only changes made through this connection, and any
    // other connection needs its own attach(). They are created without IF NOT EXISTS, so a second
    // call on the same connection throws.
    exec(db, TriggerSql);

    // IMMEDIATE takes the write lock at the start, so a writer in another process is waited for
    // here and not halfway through the rebuild. Readers of the served file see no half-filled
    // tables before COMMIT.
    exec(db, "BEGIN IMMEDIATE");
    try {
        exec(db, ServedSchema);
        // rebuildZones() deletes only zones that main.domains still lists. Clearing the tables
        // first also removes rows of domains that have since disappeared, for example when a crash
        // let a commit reach just one of the two WAL files.
        exec(db,
             "DELETE FROM dns.records; DELETE FROM dns.domains; "
             "DELETE FROM main.zone_serials WHERE domain_id NOT IN (SELECT id FROM main.domains);");
        exec(db, rebuildZones(AllZones).c_str());
        exec(db, "DELETE FROM temp.dns_pending");
        exec(db, "COMMIT");
    } catch (const DatabaseError &) {
        // The result of the rollback is ignored on purpose, so that the caller gets the error that
        // caused it.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void publish(sqlite3 *db)
{
    PublishStatements *statements = nullptr;
    {
        const std::lock_guard<std::mutex> guard(preparedMutex);
        // The first publish on a connection compiles the statements, and later ones find them
        // here. If compiling throws, nothing is added to the map and the next call tries again.
        auto found = prepared.find(db);
        if (found == prepared.end())
            found
                = prepared.emplace(db, prepareStatements(db, rebuildZones(ChangedZones) + PublishRecordsSql))
                      .first;
        // The pointer stays valid after the mutex is released, because an unordered_map does not
        // move its elements when others are added.
        statements = &found->second;
    }
    const bool changed = sqlite3_step(statements->pending) == SQLITE_ROW;
    // Reset at once, which ends the read on dns_pending before the last step empties that table.
    sqlite3_reset(statements->pending);
    if (!changed)
        return;
    // Say record 42 of zone 7 is edited at serial 100. The update trigger logs (7, 42) twice, the
    // rebuild statements find no null record_id and touch nothing, served row 42 is replaced, the
    // serial becomes 101 and the SOA is rewritten. The serial rises by one per publish, however
    // many records changed. A step that throws leaves the earlier ones applied, so the caller must
    // roll back the transaction.
    for (sqlite3_stmt *statement : statements->steps)
        runToEnd(db, statement);
}

void detach(sqlite3 *db)
{
    // sqlite3_close() refuses to close a connection that still has prepared statements. The map
    // entry must go too, since a later connection could get the same address and would then find
    // statements that no longer exist.
    const std::lock_guard<std::mutex> guard(preparedMutex);
    const auto found = prepared.find(db);
    if (found == prepared.end())
        return;
    sqlite3_finalize(found->second.pending);
    for (sqlite3_stmt *statement : found->second.steps)
        sqlite3_finalize(statement);
    prepared.erase(found);
}

} // namespace DnsPublication
