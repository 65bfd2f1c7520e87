#pragma once

#include "LiveCheck.h"
#include "PageBase.h"

#include <QHash>
#include <QList>
#include <QPointer>

class LiveCheckDialog;
struct Domain;
struct Record;

// "检查生效" on the record page (a row, or every record the page shows together
// with those deleted from it meanwhile) and after the bulk runs: opens a
// LiveCheckDialog that asks the domain's authoritative servers.
class LiveCheckActions : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // What should be served for rec of dm: rec itself, or nothing once it is
    // paused, its domain paused, or present is false (deleted).
    static LiveCheck::Record expectation(const Domain &dm, const Record &rec, bool present = true);
    // The same from its parts: a host of a zone (both as the service names them).
    static LiveCheck::Record expectation(const QString &zone, const QString &host, const QString &type,
                                         const QString &value, int mx, bool present);
    // The name servers of these plans, each once.
    static QStringList nameServersOf(const QList<int> &nsGroupIDs);

    // Checks these records of dm; records not in dm's list may be given as
    // expectations (deleted ones, checked for absence).
    void checkRecords(const Domain *dm, const QList<const Record *> &records,
                      const QList<LiveCheck::Record> &more = {});
    // Checks records of several domains at once (the end of a batch job, an
    // add-domains run or a zone import); servers are those of the first domain.
    void checkExpectations(const QString &title, const QList<LiveCheck::Record> &records,
                           const QStringList &nameServers);

    // The record page deleted this record of the domain (an expectation made with
    // present = false): the whole-page check looks for its absence from now on.
    void noteDeleted(int domainID, const LiveCheck::Record &gone);
    QList<LiveCheck::Record> deletedFrom(int domainID) const { return deleted.value(domainID); }

    // The dialog opened last, while it is open.
    LiveCheckDialog *dialog() const;

    // Handler of the record page's "检查生效" (MainWindow2's by-name slot forwards here).
    void on_pushButton_liveCheck_clicked();

private:
    QHash<int, QList<LiveCheck::Record>> deleted;
    QPointer<LiveCheckDialog> lastDialog;
};
