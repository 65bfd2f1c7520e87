// The three batch jobs applied to one domain: adding the rows' records, changing
// the records that match a row, deleting them; and the lines that report them.
#include "BatchRun.h"

#include "LiveCheckActions.h"
#include "ResultList.h"
#include "User.h"

#include <QCoreApplication>
#include <QTextEdit>
#include <utility>

namespace {

constexpr int NameWidth = 14;
constexpr int TypeWidth = 5;
constexpr int ValueWidth = 15;
constexpr int LineWidth = 4;
constexpr int MxWidth = 2;
constexpr int TtlWidth = 4;

// Looks strings up in the translation context "BatchPage", so a text used here must exist under
// that context to appear translated.
QString text(const char *source)
{
    return QCoreApplication::translate("BatchPage", source);
}

// Types whose values are host names, compared with a final dot.
bool isNameType(const QString &type)
{
    return type == QLatin1String("CNAME") || type == QLatin1String("MX") || type == QLatin1String("NS");
}

// Changes the string in place and can be repeated without adding a second dot, which matches()
// relies on when it tests one row against many records. An empty value becomes ".".
void appendFinalDot(QString &value)
{
    if (!value.endsWith(QLatin1Char('.')))
        value += QLatin1Char('.');
}

} // namespace

BatchRun::BatchRun(BatchKind kind, QList<BatchRowValues> rows, QTextEdit *okList, QTextEdit *failList)
    : kind(kind)
    , rows(std::move(rows))
    , okList(okList)
    , failList(failList)
{ }

// ---- result lines
//
// Every line is built in one substitution pass, so that a value that itself holds
// "%1" or the like is shown as it is.

QString BatchRun::field(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// The host is not interpreted: "@" in example.com is shown as "@.example.com".
QString BatchRun::fullName(const QString &host, const QString &domainName)
{
    return host + QLatin1Char('.') + domainName;
}

QString BatchRun::addLine(const BatchRecordValues &row, const QString &domainName, const QString &outcome,
                          bool failed)
{
    // A failure line differs only by the second space before the outcome.
    const QString format
        = failed ? QStringLiteral("%1 %2 %3 %4 %5 %6  %7") : QStringLiteral("%1 %2 %3 %4 %5 %6 %7");
    return format.arg(field(fullName(row.host, domainName), NameWidth), field(row.typeText, TypeWidth),
                      field(row.value, ValueWidth), field(row.lineText, LineWidth),
                      field(row.mx.isEmpty() ? QStringLiteral("-") : row.mx, MxWidth),
                      field(row.ttl, TtlWidth), outcome);
}

QString BatchRun::recordLine(const BatchRecordValues &row, const QString &domainName)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(field(fullName(row.host, domainName), NameWidth), field(row.typeText, TypeWidth),
             field(row.value, ValueWidth), field(row.lineText, LineWidth));
}

QString BatchRun::replacementLine(const BatchRecordValues &row, const QString &domainName,
                                  const QString &outcome)
{
    // MX and TTL are not padded here, and an empty MX gets no "-": with TTL "600" the line ends in
    // two spaces and "600".
    const QString line
        = QStringLiteral("  -> %1 %2 %3 %4 %5 %6")
              .arg(field(fullName(row.host, domainName), NameWidth), field(row.typeText, TypeWidth),
                   field(row.value, ValueWidth), field(row.lineText, LineWidth), row.mx, row.ttl);
    // The outcome is joined on after the substitution, so an empty one leaves no trailing space.
    return outcome.isEmpty() ? line : line + QLatin1Char(' ') + outcome;
}

bool BatchRun::matches(const Record &rec, BatchRecordValues &row)
{
    // Comparing the type first means that the row's value gets its dot only once a record of the
    // same type is met. If the domain has none, the result lines show the value as it was typed.
    if (rec.type != row.type)
        return false;
    // A copy, so that the dot is added for the comparison only and the loaded record stays as it
    // is.
    QString value = rec.value;
    if (isNameType(row.type)) {
        appendFinalDot(value);
        appendFinalDot(row.value);
    }
    return rec.record == row.host && rec.viewID == row.viewID && value == row.value;
}

// ---- the jobs

void BatchRun::applyTo(const QString &domainName)
{
    switch (kind) {
    case BatchKind::Add:
        addRecords(domainName);
        break;
    case BatchKind::Edit:
        editRecords(domainName);
        break;
    case BatchKind::Delete:
        deleteRecords(domainName);
        break;
    }
}

void BatchRun::expect(const Domain &dm, const LiveCheck::Record &record)
{
    // Expectations pile up in the order of the changes, while a plan is kept once however many
    // records or domains of it changed.
    expectations.append(record);
    if (!changedPlans.contains(dm.nsGroupID))
        changedPlans.append(dm.nsGroupID);
}

// The loaded record with this ID, copied (empty when it is not there).
static Record loadedRecord(const Domain *dm, int recordID)
{
    // Callers recognise the empty record by its recordID of 0 and then set no expectation, since
    // the old values are unknown.
    if (dm) {
        for (const Record &rec : dm->records) {
            if (rec.recordID == recordID)
                return rec;
        }
    }
    return Record();
}

void BatchRun::addRecords(const QString &domainName)
{
    for (const BatchRowValues &row : rows) {
        // Looked up for every row: the domain list may have been reloaded meanwhile.
        const int dmid = g_user.domain2dmid(domainName);
        // Ends the work on this domain with a single line; its remaining rows are neither tried
        // nor reported.
        if (dmid < 0) {
            reportMissingDomain(domainName);
            return;
        }
        const BatchRecordValues &r = row.record;
        if (g_user.addRecord(dmid, r.value, r.type, QString::number(r.viewID), r.host, r.ttl, r.mx)) {
            succeed(addLine(r, domainName, text("成功"), false));
            // The wait in addRecord may have replaced the domain list. If the domain has gone, the
            // success is still reported, but nothing is expected of the servers.
            if (const Domain *dm = g_user.domain2ptr(domainName))
                expect(*dm,
                       LiveCheckActions::expectation(dm->domains, r.host, r.type, r.value, r.mx.toInt(),
                                                     dm->state == 0));
        } else {
            fail(addLine(r, domainName, ResultList::failureText(), true));
            markIfInDoubt(domainName);
        }
    }
}

void BatchRun::editRecords(const QString &domainName)
{
    const EntityRef domain = EntityRef::toDomain(g_user.domain2ptr(domainName));
    bool changed = false;
    for (const BatchRowValues &row : rows) {
        BatchRecordValues wanted = row.record;
        const BatchRecordValues &replacement = row.replacement;
        // The IDs are collected before the first change, because each request waits and may
        // replace the list they came from.
        QList<int> found;
        if (!matchRow(domain, domainName, wanted, &found))
            return;
        for (const int recordID : found) {
            Domain *dm = domain.domain();
            if (!dm) {
                reportMissingDomain(domainName);
                return;
            }
            // Copied before the request, since the old values are needed afterwards to work out
            // what the servers should stop answering.
            const Record before = loadedRecord(dm, recordID);
            const bool ok
                = g_user.editRecord(dm, recordID, replacement.host, replacement.type, replacement.value,
                                    replacement.ttl, replacement.mx, QString::number(replacement.viewID));
            const QString error = ResultList::failureText();
            if (ok) {
                changed = true;
                if (const Domain *live = domain.domain(); live && before.recordID != 0) {
                    // An empty field keeps what the record had.
                    const bool served = before.state == 0 && live->state == 0;
                    const LiveCheck::Record now = LiveCheckActions::expectation(
                        live->domains, replacement.host.isEmpty() ? before.record : replacement.host,
                        replacement.type.isEmpty() ? before.type : replacement.type,
                        replacement.value.isEmpty() ? before.value : replacement.value,
                        replacement.mx.isEmpty() ? before.MX : replacement.mx.toInt(), served);
                    const LiveCheck::Record old = LiveCheckActions::expectation(*live, before, false);
                    // The old record is expected to vanish only if name, type, value or MX
                    // differs. After a change of the TTL alone, old and new are the same here, and
                    // expecting the old one gone would contradict the next expectation.
                    if (old.name != now.name || old.type != now.type || old.value != now.value
                        || old.mx != now.mx)
                        expect(*live, old);
                    expect(*live, now);
                }
                succeed(recordLine(wanted, domainName));
                succeed(replacementLine(replacement, domainName));
            } else {
                fail(recordLine(wanted, domainName));
                fail(replacementLine(replacement, domainName, error));
                // An edit in doubt may have reached the service, so it counts as a change and the
                // records are loaded again later.
                changed = changed || g_user.lastInDoubt;
            }
        }
    }
    // Later rows matched against the records as loaded before this domain's
    // changes; the next reader loads them again.
    if (Domain *dm = domain.domain(); dm && changed)
        dm->recordsStale = true;
}

bool BatchRun::matchRow(const EntityRef &domain, const QString &domainName, BatchRecordValues &wanted,
                        QList<int> *found)
{
    found->clear();
    if (!freshRecords(domain)) {
        // freshRecords() returns false both for a domain that has gone and for a failed load. Only
        // the first ends the domain; after the second, the empty list lets the caller go on to the
        // next row.
        if (!domain.domain()) {
            reportMissingDomain(domainName);
            return false;
        }
        fail(recordLine(wanted, domainName) + QLatin1Char(' ') + g_user.lastError);
        return true;
    }
    *found = matchingRecords(domain, wanted);
    if (found->isEmpty())
        fail(recordLine(wanted, domainName) + QLatin1Char(' ') + text("未找到"));
    return true;
}

// Unlike editing, each row sees the effect of the rows before it. Of two equal rows, the first
// deletes the record and the second, after a new load, reports "未找到".
void BatchRun::deleteRecords(const QString &domainName)
{
    const EntityRef domain = EntityRef::toDomain(g_user.domain2ptr(domainName));
    for (const BatchRowValues &row : rows) {
        BatchRecordValues wanted = row.record;
        // A deletion marks the records stale, so the next row matches against the
        // records as they are after it.
        QList<int> found;
        if (!matchRow(domain, domainName, wanted, &found))
            return;
        for (const int recordID : found) {
            Domain *dm = domain.domain();
            if (!dm) {
                reportMissingDomain(domainName);
                return;
            }
            const Record before = loadedRecord(dm, recordID);
            const bool ok = g_user.delRecord(dm, recordID);
            // The error text is taken before the domain is looked up and marked, so that it
            // belongs to this deletion.
            const QString error = ResultList::failureText();
            markIfInDoubt(domainName);
            if (ok) {
                // The false says that the servers should no longer answer with this record.
                if (const Domain *live = domain.domain(); live && before.recordID != 0)
                    expect(*live, LiveCheckActions::expectation(*live, before, false));
                succeed(recordLine(wanted, domainName) + QLatin1Char(' ') + text("删除成功"));
                if (Domain *live = domain.domain())
                    live->recordsStale = true;
            } else {
                fail(recordLine(wanted, domainName) + QLatin1Char(' ') + error);
            }
        }
    }
}

bool BatchRun::freshRecords(const EntityRef &domain)
{
    Domain *dm = domain.domain();
    if (!dm)
        return false;
    if (!dm->recordsStale)
        return true;
    // getRecord clears the flag only when the records were loaded.
    g_user.getRecord(dm);
    // The old pointer may dangle after the wait in getRecord, so the domain is looked up again
    // before its flag is read.
    dm = domain.domain();
    return dm && !dm->recordsStale;
}

// The row is not const because matches() may add the final dot to its value. Nothing in the loop
// waits, so the domain pointer stays valid throughout.
QList<int> BatchRun::matchingRecords(const EntityRef &domain, BatchRecordValues &row)
{
    QList<int> found;
    const Domain *dm = domain.domain();
    if (!dm)
        return found;
    for (const Record &rec : dm->records) {
        if (matches(rec, row))
            found.append(rec.recordID);
    }
    return found;
}

void BatchRun::markIfInDoubt(const QString &domainName)
{
    // A change that may or may not have been carried out: the domain's records
    // are read again before anything is matched against them or shown.
    if (!g_user.lastInDoubt)
        return;
    if (Domain *dm = g_user.domain2ptr(domainName))
        dm->recordsStale = true;
}

void BatchRun::succeed(const QString &line)
{
    // The list widget may be destroyed while a request waits. The pointer is then null and the
    // line is dropped, but the run carries on.
    if (okList)
        ResultList::appendLine(okList, line);
}

void BatchRun::fail(const QString &line)
{
    if (failList)
        ResultList::appendLine(failList, line);
}

void BatchRun::reportMissingDomain(const QString &domainName)
{
    fail(text("找不到域名 %1").arg(domainName));
}
