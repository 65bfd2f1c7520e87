/*
 * Fills a store with sample data chosen by a seed name. apply opens one transaction, finds or
 * creates the demo account and, if it was just created, passes its id to the builder that the name
 * selects. Rows are derived from the loop index, so the same name gives the same names, addresses
 * and plans again; the password and the times differ. On a store that already has the account,
 * just the password changes. Names should pass isValid first, because apply treats a name it does
 * not recognise as "large:N".
 */
#include "Seed.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "Domains.h"
#include "Groups.h"
#include "LineCatalogue.h"
#include "Messages.h"
#include "Plan.h"
#include "Records.h"
#include "Secrets.h"
#include "Settings.h"
#include "Transaction.h"

#include <QStringList>

// The .test ending is reserved for testing, so the address cannot belong to a real mailbox.
const QString Seed::DemoEmail = QStringLiteral("demo@zonary.test");

namespace {
constexpr int DemoDomainCount = 120;
constexpr int LargeLimit = 1000000;

const char *const Words[] = { "bluefin", "cedar",     "harbor",  "lantern", "meadow",  "orchid", "pinecone",
                              "quartz",  "riverbend", "saffron", "tundra",  "willow",  "amber",  "beacon",
                              "copper",  "dune",      "ember",   "fjord",   "granite", "hazel" };
const char *const Suffixes[] = { "com", "net", "cn", "com.cn", "org", "io" };

// Cycles through the three plans: index 4 gives 4 % 3 = 1, so Full. The index must not be
// negative.
int planFor(int index)
{
    static const int plans[] = { Plans::Free, Plans::Full, Plans::Business };
    return plans[index % 3];
}

// The word changes with each index and a round number is added once the 20 words are used up, so
// no name repeats. Index 25 is in round 1 with word 5 and suffix 1: "orchid-2.net". The number
// shown is round + 1, so the second round starts at "-2".
QString demoName(int index)
{
    const int words = static_cast<int>(std::size(Words));
    const int round = index / words;
    QString name = QString::fromLatin1(Words[index % words]);
    if (round > 0)
        name += QStringLiteral("-%1").arg(round + 1);
    return name + QLatin1Char('.') + QLatin1String(Suffixes[index % std::size(Suffixes)]);
}

// A second and third line that the plan allows, for records on several lines.
QList<int> linesFor(int nsGroupID)
{
    using namespace LineCatalogue;
    // demoRecords reads entries 0 to 2 of the list, so every branch has to return three lines,
    // with the default one first.
    if (nsGroupID == Plans::Free)
        return { Default, Telecom, Unicom };
    if (nsGroupID == Plans::Full)
        return { Default, Telecom + 17, Seo + 144 };
    return { Default, Unicom + 68, 570425344 };
}

// Builds a row in memory; nothing is stored until Records::insert gets it. All seeded records
// share a TTL of 600, and mx stays 0 except for MX records. State is not set here, so callers that
// want a paused record change it afterwards.
RecordRow record(qint64 domainId, const QString &host, const QString &type, const QString &value, int viewId,
                 int mx = 0)
{
    RecordRow row;
    row.domainId = domainId;
    row.host = host;
    row.type = type;
    row.value = value;
    row.ttl = 600;
    row.mx = mx;
    row.viewId = viewId;
    return row;
}
} // namespace

// Accepts "demo", "empty", or one of four kinds followed by a colon and a count. Adding a kind
// means changing this list and the branches in apply together.
bool Seed::isValid(const QString &name)
{
    if (name == QLatin1String("demo") || name == QLatin1String("empty"))
        return true;
    const int colon = name.indexOf(QLatin1Char(':'));
    const QString kind = name.left(colon);
    // Without a colon, left(-1) returns the whole name, so the test of colon is what refuses a
    // plain "large".
    if (colon < 0
        || (kind != QLatin1String("large") && kind != QLatin1String("records")
            && kind != QLatin1String("bulk") && kind != QLatin1String("search")))
        return false;
    bool ok = false;
    // toInt fails on empty or non-numeric text, so "large:" is refused while "large:0" is
    // accepted. The upper limit also keeps count + 500 in the builders far from overflowing an
    // int.
    const int count = name.mid(colon + 1).toInt(&ok);
    return ok && count >= 0 && count <= LargeLimit;
}

Seed::Credentials Seed::apply(Database &db, const QString &name)
{
    Credentials credentials;
    // Returns before any write, with blank credentials, since there is no account to sign in to.
    if (name == QLatin1String("empty"))
        return credentials;
    // The account and its data are committed together. If the account were stored alone, the next
    // start would find it, get created as false and never add the data.
    Transaction transaction(db);
    bool created = false;
    const qint64 accountId = demoAccount(db, &credentials, &created);
    if (created && name == QLatin1String("demo")) {
        demoDomains(db, accountId);
        demoMessages(db, accountId);
    } else if (created && name.startsWith(QLatin1String("records:"))) {
        // The offset skips the prefix with its colon: "records:" has 8 characters, so
        // "records:300" yields 300. The other branches do the same with 5, 7 and 6.
        largeZone(db, accountId, name.mid(8).toInt());
    } else if (created && name.startsWith(QLatin1String("bulk:"))) {
        // largeDomains goes first because it raises the account's domain limit, and largeZone then
        // adds one more domain to the same account.
        largeDomains(db, accountId, name.mid(5).toInt());
        largeZone(db, accountId, name.mid(5).toInt());
    } else if (created && name.startsWith(QLatin1String("search:"))) {
        searchDomains(db, accountId, name.mid(7).toInt());
    } else if (created) {
        // The last branch takes the remaining kind, "large:", without testing the prefix.
        largeDomains(db, accountId, name.mid(6).toInt());
    }
    transaction.commit();
    return credentials;
}

// Both paths use the password just drawn, so the credentials handed back belong to the stored
// account. An existing account keeps its other data and reports created as false, which makes
// apply skip the builders.
qint64 Seed::demoAccount(Database &db, Credentials *credentials, bool *created)
{
    Accounts accounts(db);
    credentials->email = DemoEmail;
    credentials->password = Secrets::randomPassword(12);
    if (const std::optional<Account> existing = accounts.byEmail(DemoEmail)) {
        accounts.setPassword(existing->id, credentials->password);
        *created = false;
        return existing->id;
    }
    qint64 id = 0;
    accounts.create(DemoEmail, credentials->password, &id);
    *created = true;
    return id;
}

// Creates the groups first, because each domain needs the id of its group. The remainders below
// spread groups, locks and pauses over the domains in a fixed pattern.
void Seed::demoDomains(Database &db, qint64 accountId)
{
    Groups groups(db);
    const qint64 groupIds[] = { 0, groups.add(accountId, QStringLiteral("生产环境"), 1),
                                groups.add(accountId, QStringLiteral("测试环境"), 2),
                                groups.add(accountId, QStringLiteral("客户项目"), 3),
                                groups.add(accountId, QStringLiteral("个人站点"), 4) };
    Domains domains(db);
    for (int i = 0; i < DemoDomainCount; ++i) {
        qint64 id = 0;
        domains.create(accountId, demoName(i), planFor(i), 12, &id);
        // Each of the five slots gets 24 of the 120 domains; those at index 0, 5, 10 and so on get
        // group id 0 instead of one of the new groups.
        domains.setGroup(id, groupIds[i % 5]);
        // Locks 7 domains (5, 22, 39 up to 107), and the next test pauses 9 (7, 20, 33 up to 111).
        // The first index to meet both tests is 124, so with 120 domains none is both locked and
        // paused.
        if (i % 17 == 5)
            domains.setLock(id, true);
        if (i % 13 == 7)
            domains.setPaused(id, true);
        demoRecords(db, id, i, planFor(i));
    }
}

// Records of all six types on several lines for the first domains, two records for
// the others.
void Seed::demoRecords(Database &db, qint64 domainId, int index, int nsGroupID)
{
    Records records(db);
    const QList<int> lines = linesFor(nsGroupID);
    // Runs from 10 to at most 209, so it fits the last byte of an IPv4 address for every index.
    const QString octet = QString::number(10 + index % 200);
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("A"),
                          QStringLiteral("203.0.113.") + octet, lines[0]));
    records.insert(
        record(domainId, QStringLiteral("www"), QStringLiteral("CNAME"), demoName(index), lines[0]));
    // Domains 0 to 11 go on to ten records each; the other 108 stop at the two above.
    if (index >= 12)
        return;
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("A"),
                          QStringLiteral("198.51.100.") + octet, lines[1]));
    records.insert(record(domainId, QStringLiteral("api"), QStringLiteral("A"),
                          QStringLiteral("192.0.2.") + octet, lines[2]));
    // The decimal digits are read as hexadecimal here, which is still a valid address: index 0
    // gives 2001:db8::10.
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("AAAA"),
                          QStringLiteral("2001:db8::") + octet, lines[0]));
    // Mail servers with the lower number are tried first, so mx1 (10) comes before mx2 (20).
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("MX"),
                          QStringLiteral("mx1.") + demoName(index), lines[0], 10));
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("MX"),
                          QStringLiteral("mx2.") + demoName(index), lines[0], 20));
    records.insert(record(domainId, QStringLiteral("@"), QStringLiteral("TXT"),
                          QStringLiteral("v=spf1 include:_spf.") + demoName(index) + QStringLiteral(" ~all"),
                          lines[0]));
    records.insert(record(domainId, QStringLiteral("mail"), QStringLiteral("NS"),
                          QStringLiteral("ns1.zonary-dns.net"), lines[0]));
    RecordRow paused = record(domainId, QStringLiteral("old"), QStringLiteral("A"),
                              QStringLiteral("192.0.2.200"), lines[1]);
    // Set before the insert, because record() does not set the state.
    paused.state = Records::Paused;
    records.insert(paused);
}

// Times count back from one reading of the clock, so the spacing between messages is exact and a
// higher number means an older message.
void Seed::demoMessages(Database &db, qint64 accountId)
{
    Messages messages(db);
    const qint64 now = Clock::now();
    for (int i = 1; i <= 14; ++i) {
        // One arg(i) fills every %1 in the text. {site} is stored as it stands and replaced when
        // newsItem sends the page. The bodies mix several spellings of the br tag and both
        // root-relative and {site} picture sources, so readers of the content meet each form.
        const QString body
            = QStringLiteral("<p>第%1期产品动态。</p><br><p><img src=\"static/news/%1.svg\" alt=\"\"></p>"
                             "<br class=\"gap\" /><p><img src=\"{site}/static/logo.svg\"></p>"
                             "<br style=\"clear:both\"/><p>感谢您的支持。</p>")
                  .arg(i);
        // Issue 1 is a day old and issue 14 is 14 days old. The link matches the /news/ route only
        // if the row's id equals the issue number.
        messages.addPublic(Messages::News, QStringLiteral("产品动态第%1期").arg(i), body,
                           QStringLiteral("/news/%1").arg(i), now - i * 86400);
    }
    for (int i = 1; i <= 5; ++i) {
        messages.addPublic(Messages::Announcement, QStringLiteral("系统维护公告 %1").arg(i),
                           QStringLiteral("<p>我们将在周末进行例行维护，解析服务不受影响。</p><br/>"
                                          "<p><img src=\"static/notice.svg\"></p>"),
                           QString(), now - i * 7 * 86400);
    }
    // One notification an hour, going back 25 hours. The days in the text run from 29 down to 5,
    // so they stay positive; more than 29 notifications would break that.
    for (int i = 1; i <= 25; ++i) {
        messages.addNotification(accountId, QStringLiteral("通知 %1：域名到期提醒").arg(i),
                                 QStringLiteral("您的域名将在%1天后到期，请及时续费。").arg(30 - i), i > 8,
                                 now - i * 3600);
    }
    Settings settings(db);
    settings.setValue(QStringLiteral("version_code"), QStringLiteral("1.0"));
    settings.setValue(QStringLiteral("version_name"), QStringLiteral("1.0"));
    settings.setValue(QStringLiteral("version_info"), QStringLiteral("稳定版本"));
}

// Inserts the domain rows directly instead of through Domains::create, and gives each one A
// record. The limit is set 500 above count, so "large:1000" leaves an account with a limit of
// 1500.
void Seed::largeDomains(Database &db, qint64 accountId, int count)
{
    Accounts(db).setDomainLimit(accountId, count + 500);
    Records records(db);
    for (int i = 0; i < count; ++i) {
        Statement domain
            = db.prepare("INSERT INTO domains (account_id, name, ns_group_id, created) VALUES (?, ?, ?, ?)");
        // Seven digits with leading zeros, as in bench-0000042.com, make the order by name equal
        // the order by index up to the largest count allowed.
        domain.bind(accountId)
            .bind(QStringLiteral("bench-%1.com").arg(i, 7, 10, QLatin1Char('0')))
            .bind(planFor(i));
        domain.bind(Clock::now()).run();
        // The id is read while the arguments are built, before records.insert adds a row of its
        // own and changes the last insert id.
        records.insert(record(db.lastInsertId(), QStringLiteral("@"), QStringLiteral("A"),
                              QStringLiteral("192.0.2.1"), 0));
    }
}

// Creates one domain and puts all records in it. Hosts are padded to at least four digits and
// simply grow beyond that (h0042, h12345), so they stay unique, while the addresses repeat every
// 250 records.
void Seed::largeZone(Database &db, qint64 accountId, int count)
{
    qint64 id = 0;
    Domains(db).create(accountId, QStringLiteral("bench-zone.com"), Plans::Free, 12, &id);
    Records records(db);
    for (int i = 0; i < count; ++i) {
        records.insert(record(id, QStringLiteral("h%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("A"),
                              QStringLiteral("192.0.2.%1").arg(i % 250 + 1), 0));
    }
}

// Ten records a domain, of every common type, on three lines, in two groups; the
// values repeat across domains in known proportions:
//   @ A 198.51.100.<i % 250 + 1> (default line), @ A 203.0.113.7 on the telecom
//   line for every tenth domain, www CNAME old-cdn.example.net for the domains with
//   i % 10 < 3 (others new-cdn.example.net), api A 192.0.2.<i % 200 + 1> paused for
//   every fifth domain, mail and mx2 MX, @ AAAA, @ TXT, _dmarc TXT, ftp CNAME.
void Seed::searchDomains(Database &db, qint64 accountId, int count)
{
    Accounts(db).setDomainLimit(accountId, count + 500);
    Groups groups(db);
    const qint64 groupIds[] = { 0, groups.add(accountId, QStringLiteral("生产环境"), 1) };
    Domains domains(db);
    Records records(db);
    using namespace LineCatalogue;
    for (int i = 0; i < count; ++i) {
        // Like largeDomains, writes the domain row directly; here the group is set in the same
        // statement, with odd indexes in the new group and even ones at 0.
        Statement domain = db.prepare(
            "INSERT INTO domains (account_id, name, ns_group_id, group_id, created) VALUES (?, ?, ?, ?, ?)");
        const QString name = QStringLiteral("find-%1.com").arg(i, 5, 10, QLatin1Char('0'));
        domain.bind(accountId).bind(name).bind(Plans::Free).bind(groupIds[i % 2]);
        domain.bind(Clock::now()).run();
        // Must be read before the first record is inserted, since that changes the last insert id.
        const qint64 id = db.lastInsertId();
        records.insert(record(id, QStringLiteral("@"), QStringLiteral("A"),
                              QStringLiteral("198.51.100.%1").arg(i % 250 + 1), Default));
        records.insert(i % 10 == 0 ? record(id, QStringLiteral("@"), QStringLiteral("A"),
                                            QStringLiteral("203.0.113.7"), Telecom)
                                   : record(id, QStringLiteral("@"), QStringLiteral("A"),
                                            QStringLiteral("203.0.113.8"), Unicom));
        records.insert(
            record(id, QStringLiteral("www"), QStringLiteral("CNAME"),
                   i % 10 < 3 ? QStringLiteral("old-cdn.example.net") : QStringLiteral("new-cdn.example.net"),
                   Default));
        RecordRow api = record(id, QStringLiteral("api"), QStringLiteral("A"),
                               QStringLiteral("192.0.2.%1").arg(i % 200 + 1), Default);
        // Multiples of 10 are also multiples of 5, so every domain with the telecom record has a
        // paused api record too.
        if (i % 5 == 0)
            api.state = Records::Paused;
        records.insert(api);
        records.insert(record(id, QStringLiteral("@"), QStringLiteral("MX"), QStringLiteral("mail.") + name,
                              Default, 10));
        records.insert(record(id, QStringLiteral("@"), QStringLiteral("MX"), QStringLiteral("mx2.") + name,
                              Default, 20));
        // Written in base 16: index 49 gives 50, so 2001:db8::32. The largest value, 4000, is fa0
        // and fits one group of the address.
        records.insert(record(id, QStringLiteral("@"), QStringLiteral("AAAA"),
                              QStringLiteral("2001:db8::%1").arg(i % 4000 + 1, 0, 16), Default));
        records.insert(record(id, QStringLiteral("@"), QStringLiteral("TXT"),
                              QStringLiteral("v=spf1 include:_spf.") + name + QStringLiteral(" ~all"),
                              Default));
        records.insert(record(id, QStringLiteral("_dmarc"), QStringLiteral("TXT"),
                              QStringLiteral("v=DMARC1; p=none"), Default));
        records.insert(record(id, QStringLiteral("ftp"), QStringLiteral("CNAME"), name, Default));
    }
}
