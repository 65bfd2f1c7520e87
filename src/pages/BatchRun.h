#pragma once

#include "BatchRowGrid.h"
#include "EntityRef.h"
#include "LiveCheck.h"

#include <QList>
#include <QPointer>
#include <QString>

struct Domain;
class QTextEdit;

// One run of a batch job: applies the rows' values, copied when the run started,
// to one domain after another and writes every outcome as a line into the success
// or the failure list.
//
// Every call to the service waits in a nested event loop, in which the domain list
// or a domain's records may be reloaded and the tab's rows removed or refilled. The
// run therefore holds its rows as values and its domain as an EntityRef, looks the
// domain up again after each wait, and matches records by ID.
class BatchRun
{
public:
    BatchRun(BatchKind kind, QList<BatchRowValues> rows, QTextEdit *okList, QTextEdit *failList);

    // Applies every row to the loaded domain of this name, in row order. A name
    // that is not among the loaded domains gets "找不到域名 %1".
    void applyTo(const QString &domainName);

    // What the run's successful changes should have made the servers answer: the
    // records added or changed, and no longer the ones changed away or deleted.
    const QList<LiveCheck::Record> &liveExpectations() const { return expectations; }
    // The plans of the domains the run changed.
    const QList<int> &plans() const { return changedPlans; }

    // ---- result lines (static, so that tests can build the expected texts)
    // Left-aligned in a field of `width` characters; longer text is kept whole.
    static QString field(const QString &text, int width);
    // The row's host, a dot and the domain name as written in the list.
    static QString fullName(const QString &host, const QString &domainName);
    // "%1 %2 %3 %4 %5 %6 %7" (add; "%6  %7" for a failure): full name L14, type
    // L5, value L15, line L4, MX L2 ("-" when empty), TTL L4, then the outcome.
    static QString addLine(const BatchRecordValues &row, const QString &domainName, const QString &outcome,
                           bool failed);
    // "%1 %2 %3 %4" (edit and delete): full name L14, type L5, value L15, line L4.
    static QString recordLine(const BatchRecordValues &row, const QString &domainName);
    // "  -> %1 %2 %3 %4 %5 %6" with the new record, and " %7" with an outcome.
    static QString replacementLine(const BatchRecordValues &row, const QString &domainName,
                                   const QString &outcome = QString());
    // Matches a record: its type, host and line exactly, and its value after both
    // it and the row's value got a final dot for CNAME, MX and NS (the row's
    // value keeps the dot, as the lines show it).
    static bool matches(const Record &rec, BatchRecordValues &row);

private:
    void expect(const Domain &dm, const LiveCheck::Record &record);
    void addRecords(const QString &domainName);
    void editRecords(const QString &domainName);
    void deleteRecords(const QString &domainName);
    // Loads the domain's records when they are marked stale. False when the domain
    // is gone or the load failed (then the records are not to be trusted).
    bool freshRecords(const EntityRef &domain);
    // The IDs of the domain's loaded records that match the row, in list order.
    QList<int> matchingRecords(const EntityRef &domain, BatchRecordValues &row);
    // The IDs of the records the row applies to, loaded first when stale. A row
    // whose records cannot be loaded, or that matches none, gets its failure line
    // and no IDs. False when the domain is gone (reported as missing).
    bool matchRow(const EntityRef &domain, const QString &domainName, BatchRecordValues &wanted,
                  QList<int> *found);
    void markIfInDoubt(const QString &domainName);
    void succeed(const QString &line);
    void fail(const QString &line);
    void reportMissingDomain(const QString &domainName);

    const BatchKind kind;
    const QList<BatchRowValues> rows;
    QPointer<QTextEdit> okList;
    QPointer<QTextEdit> failList;
    QList<LiveCheck::Record> expectations;
    QList<int> changedPlans;
};
