#include "Clock.h"
#include "DomainPageScan.h"
#include "User.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <utility>

namespace {

constexpr int domainPageSize = 50;
// No account comes near these; a service that keeps sending new pages beyond
// them is stopped there, and the user keeps what was loaded.
constexpr int mostDomains = 100000;
constexpr int mostDomainPages = 4000;
const char *const domainLimitText = QT_TRANSLATE_NOOP("User", "域名列表超出客户端上限,只载入了前 %1 个域名.");

Group groupFromJson(const QJsonValue &entry)
{
    Group group;
    group.groupID = decimalText(jsonField(entry, "groupID"));
    group.displayOrder = decimalText(jsonField(entry, "displayOrder"));
    group.groupName = jsonField(entry, "groupName").toString();
    return group;
}

} // namespace

// ---- loading domains

void User::readDomains(const QJsonValue &page, const QVector<int> &fresh)
{
    const QJsonArray list = jsonField(page, "data").toArray();
    for (const int index : fresh)
        domainList.append(domainFromJson(list.at(index).toObject()));
}

Domain User::domainFromJson(const QJsonObject &entry)
{
    Domain domain;
    domain.domainsID = decimalText(entry.value(QLatin1String("domainsID")));
    domain.record = decimalText(entry.value(QLatin1String("record")));
    domain.state = decimalText(entry.value(QLatin1String("state")));
    domain.userLock = decimalText(entry.value(QLatin1String("userLock")));
    domain.groupID = decimalText(entry.value(QLatin1String("groupID")));
    domain.nsGroupID = jsonInt(entry.value(QLatin1String("nsGroupID")), 100);
    domain.domains = entry.value(QLatin1String("domains")).toString();
    // Shared with the parsed page: each entry of a page has storage of its own,
    // so the rest of the page is freed all the same. A copy key by key cost about
    // 20,000 instructions a domain (measured: 21 M of 79 M while 1,000 domains
    // were read), for no smaller heap at rest (10,000 domains: 157 MB either way).
    domain.json = entry;
    domain.taocan.nsGroupID = domain.nsGroupID;
    domain.recordsStale = true;
    getTaoCanView(&domain.taocan);
    return domain;
}

QVector<int> User::newEntryIndexes(const QVector<DomainPageScan::Entry> &entries, QSet<int> &knownIDs) const
{
    QVector<int> fresh;
    fresh.reserve(entries.size());
    for (int index = 0; index < entries.size(); ++index) {
        if (domainList.size() + fresh.size() >= mostDomains)
            break;
        const int id = entries.at(index).domainsID;
        // A page that repeats domains already read adds nothing.
        if (knownIDs.contains(id))
            continue;
        knownIDs.insert(id);
        fresh.append(index);
    }
    return fresh;
}

// Whether reading these entries needs no request: their plans' lines are known.
bool User::planLinesKnown(const QVector<DomainPageScan::Entry> &entries, const QVector<int> &fresh) const
{
    if (allViews.isEmpty())
        return fresh.isEmpty();
    for (const int index : fresh) {
        const int plan = entries.at(index).nsGroupID;
        const bool known = std::any_of(planViews.begin(), planViews.end(),
                                       [plan](const TaoCan &cached) { return cached.nsGroupID == plan; });
        if (!known)
            return false;
    }
    return true;
}

int User::getDomain()
{
    PostMap post;
    post.insert("pageSize", QString::number(domainPageSize));
    QJsonValue data;
    const qint64 sentAt = Clock::now();
    if (!doAPI(endpoints.getDomain, post, data))
        return 0;

    const int total = decimalText(jsonField(data, "recordCount"));
    domainList.clear();
    if (total <= 0) {
        if (ChangeSink *sink = changeSink())
            sink->domainsRead(email, domainList, true, sentAt);
        return 0;
    }

    // Pages are numbered from the ones requested, and there are at most as many
    // as the total implies at the size of the first page.
    const qint64 firstPageSize = qMax(jsonField(data, "data").toArray().size(), 1);
    const qint64 impliedPages = (qint64(total) + firstPageSize - 1) / firstPageSize;
    QSet<int> knownIDs;
    knownIDs.reserve(qMin(total, mostDomains));
    QVector<DomainPageScan::Entry> entries = DomainPageScan::entriesOf(data);
    // The reply of a page that was scanned but not read in full yet.
    QByteArray scannedReply;
    int pagesRead = 0;
    bool limited = false;
    // The request for the page after the one awaited, signed and set up while the
    // service answers, so that only its sending is left when the answer is in.
    SentCall prepared;
    int preparedPage = 0;
    const auto sendPage = [&](int page) {
        if (prepared.reply && preparedPage == page) {
            launch(prepared);
            return std::move(prepared);
        }
        post.insert("page", QString::number(page));
        return sendAPI(endpoints.getDomain, post);
    };
    for (;;) {
        const QVector<int> fresh = newEntryIndexes(entries, knownIDs);
        ++pagesRead;
        const int listed = domainList.size() + fresh.size();
        // A page without new domains would only be followed by more of the same.
        bool more = listed < total && !fresh.isEmpty() && pagesRead < impliedPages;
        if (more && (listed >= mostDomains || pagesRead >= mostDomainPages)) {
            limited = true;
            more = false;
        }
        // The next page is asked for before this one's domains are read, which
        // then happens while the service answers. Not when reading them asks for
        // their plans' lines: those requests come first, as they always have.
        SentCall nextPage;
        if (more && planLinesKnown(entries, fresh))
            nextPage = sendPage(pagesRead + 1);
        // A scanned page is read in full only now; the scan found what this read
        // finds, a reply with code 0 and these entries.
        if (!scannedReply.isNull() && !readEnvelope(std::exchange(scannedReply, QByteArray()), data, nullptr))
            break;
        readDomains(data, fresh);
        // Done with the page: its memory is free for the next one.
        data = QJsonValue();
        if (!more)
            break;
        if (!nextPage.reply)
            nextPage = sendPage(pagesRead + 1);
        // Never sent: made for a page that is not the next one.
        prepared = SentCall();
        if (pagesRead + 1 < impliedPages && pagesRead + 1 < mostDomainPages) {
            post.insert("page", QString::number(pagesRead + 2));
            prepared = prepareAPI(endpoints.getDomain, post);
            preparedPage = pagesRead + 2;
        }
        QByteArray reply;
        if (!receiveBody(std::move(nextPage), reply))
            break;
        // A page in the plain form is scanned, which takes a fraction of parsing
        // it, and the next page can be asked for right away. Any other is read in
        // full first, as a call's reply always is.
        if (DomainPageScan::scan(reply, entries)) {
            scannedReply = std::move(reply);
            continue;
        }
        if (!readEnvelope(reply, data, nullptr))
            break;
        entries = DomainPageScan::entriesOf(data);
    }
    if (limited) {
        lastError = QCoreApplication::translate("User", domainLimitText).arg(domainList.size());
        msgbox(lastError, QString(), 1);
    }
    if (ChangeSink *sink = changeSink())
        sink->domainsRead(email, domainList, !limited && domainList.size() >= total, sentAt);
    return total;
}

// ---- changing domains

bool User::addDomain(const QString &domain, int serviceID, int months)
{
    bool anyAdded = false;
    for (const QString &part : domain.split(QLatin1Char('\n'))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        PostMap post;
        post.insert("domain", name);
        post.insert("serviceID", QString::number(serviceID));
        post.insert("months", QString::number(months));
        qint64 entry = -1;
        if (changeSink()) {
            ChangeIntent change = intent(QStringLiteral("domain.add"), 0, name);
            change.after = QJsonObject { { QStringLiteral("domain"), name },
                                         { QStringLiteral("serviceID"), serviceID },
                                         { QStringLiteral("months"), months } };
            entry = journalBegin(change);
        }
        QJsonValue data;
        const bool ok = doAPI(endpoints.addDomain, post, data);
        journalEnd(entry, ok, ok ? decimalText(jsonField(data, "domainsID")) : 0);
        if (ok)
            anyAdded = true;
    }
    return anyAdded;
}

bool User::domainAction(const QString &path, const QString &domain)
{
    PostMap post;
    post.insert("domain", domain);
    const std::pair<const QString &, const char *> kinds[] = {
        { endpoints.lockDomain, "domain.lock" },   { endpoints.unlockDomain, "domain.unlock" },
        { endpoints.pauseDomain, "domain.pause" }, { endpoints.startDomain, "domain.start" },
        { endpoints.delDomain, "domain.delete" },
    };
    QString kind;
    for (const auto &entry : kinds) {
        if (path == entry.first)
            kind = QLatin1String(entry.second);
    }
    const qint64 entry = journalDomainChange(kind, domain);
    const bool ok = doAPI(path, post);
    journalEnd(entry, ok);
    return ok;
}

bool User::lockDomain(const QString &domain)
{
    return domainAction(endpoints.lockDomain, domain);
}

bool User::unlockDomain(const QString &domain)
{
    return domainAction(endpoints.unlockDomain, domain);
}

bool User::pauseDomain(const QString &domain)
{
    return domainAction(endpoints.pauseDomain, domain);
}

bool User::startDomain(const QString &domain)
{
    return domainAction(endpoints.startDomain, domain);
}

bool User::delDomain(const QString &domain)
{
    return domainAction(endpoints.delDomain, domain);
}

bool User::editDMGroup(Domain *dm, int gid)
{
    PostMap post;
    post.insert("domainID", QString::number(dm->domainsID));
    post.insert("groupID", QString::number(gid));
    qint64 entry = -1;
    if (changeSink()) {
        ChangeIntent change = intent(QStringLiteral("domain.move"), dm->domainsID, dm->domains);
        change.before = QJsonObject { { QStringLiteral("groupID"), dm->groupID },
                                      { QStringLiteral("group"), groupIDtoName(dm->groupID) } };
        change.after = QJsonObject { { QStringLiteral("groupID"), gid },
                                     { QStringLiteral("group"), groupIDtoName(gid) } };
        change.groupID = gid;
        entry = journalBegin(change);
    }
    const bool ok = doAPI(endpoints.editDMGroup, post);
    journalEnd(entry, ok);
    return ok;
}

bool User::delDomainS(const QString &domainS, QStringList &errlist)
{
    PostMap post;
    post.insert("domainID", domainS);
    QList<QPair<QString, qint64>> entries;
    for (const QString &id : domainS.split(QLatin1Char(','), Qt::SkipEmptyParts))
        entries.append({ id.trimmed(), journalDomainChange(QStringLiteral("domain.delete"), id.trimmed()) });
    QJsonValue data;
    const bool ok = doAPI(endpoints.delDomainS, post, data);
    QHash<QString, int> refused;
    for (const QJsonValue &item : data.toArray()) {
        const int code = jsonField(item, "code").toInt(0);
        if (code != 0) {
            errlist.append(jsonText(jsonField(item, "domainID")));
            refused.insert(errlist.last(), code);
        }
    }
    for (const auto &entry : entries) {
        if (ok && refused.contains(entry.first))
            journalRefused(entry.second, refused.value(entry.first),
                           resultMessage(refused.value(entry.first)));
        else
            journalEnd(entry.second, ok);
    }
    return ok;
}

// ---- groups

int User::getGroup()
{
    QJsonValue data;
    const qint64 sentAt = Clock::now();
    const bool ok = doAPI(endpoints.getGroup, PostMap(), data);
    groupList.clear();
    if (!ok)
        return 0;
    for (const QJsonValue &entry : data.toArray())
        groupList.append(groupFromJson(entry));
    if (ChangeSink *sink = changeSink())
        sink->groupsRead(email, groupList, sentAt);
    return groupList.size();
}

bool User::addGroup(const QString &name, int order)
{
    PostMap post;
    post.insert("groupName", name);
    post.insert("displayOrder", QString::number(order));
    qint64 entry = -1;
    if (changeSink()) {
        ChangeIntent change = intent(QStringLiteral("group.create"), 0, QString());
        change.after = QJsonObject { { QStringLiteral("groupName"), name },
                                     { QStringLiteral("displayOrder"), order } };
        entry = journalBegin(change);
    }
    QJsonValue data;
    const bool ok = doAPI(endpoints.editGroup, post, data);
    journalEnd(entry, ok, ok ? decimalText(jsonField(data, "groupID")) : 0);
    return ok;
}

bool User::editGroup(Group *g, const QString &name, int order)
{
    PostMap post;
    post.insert("groupID", QString::number(g->groupID));
    post.insert("groupName", name);
    post.insert("displayOrder", QString::number(order));
    qint64 entry = -1;
    if (changeSink()) {
        ChangeIntent change = intent(QStringLiteral("group.rename"), 0, QString());
        change.groupID = g->groupID;
        change.before = QJsonObject { { QStringLiteral("groupName"), g->groupName },
                                      { QStringLiteral("displayOrder"), g->displayOrder } };
        change.after = QJsonObject { { QStringLiteral("groupName"), name },
                                     { QStringLiteral("displayOrder"), order } };
        entry = journalBegin(change);
    }
    const bool ok = doAPI(endpoints.editGroup, post);
    journalEnd(entry, ok);
    return ok;
}

bool User::delGroup(Group *g)
{
    PostMap post;
    post.insert("groupID", QString::number(g->groupID));
    qint64 entry = -1;
    if (changeSink()) {
        ChangeIntent change = intent(QStringLiteral("group.delete"), 0, QString());
        change.groupID = g->groupID;
        change.before = QJsonObject { { QStringLiteral("groupName"), g->groupName },
                                      { QStringLiteral("displayOrder"), g->displayOrder } };
        entry = journalBegin(change);
    }
    const bool ok = doAPI(endpoints.delGroup, post);
    journalEnd(entry, ok);
    return ok;
}

// ---- lookups on the loaded lists

QString User::groupIDtoName(int id) const
{
    for (const Group &group : groupList) {
        if (group.groupID == id)
            return group.groupName;
    }
    return QString();
}

int User::getGroupDmNum(int gid) const
{
    if (gid == 0)
        return domainList.size();
    int count = 0;
    for (const Domain &domain : domainList) {
        if (domain.groupID == gid)
            ++count;
    }
    return count;
}

int User::getGroupDmNum(Group *g) const
{
    return getGroupDmNum(g->groupID);
}

int User::domain2dmid(const QString &domain) const
{
    const int index = domainIndex(domain);
    return index < 0 ? -1 : domainList.at(index).domainsID;
}

Domain *User::domain2ptr(const QString &domain)
{
    const int index = domainIndex(domain);
    return index < 0 ? nullptr : &domainList[index];
}

int User::domainIndex(const QString &domain) const
{
    const QString wanted = domain.trimmed();
    for (int i = 0; i < domainList.size(); ++i) {
        if (domainList.at(i).domains.trimmed() == wanted)
            return i;
    }
    return -1;
}
