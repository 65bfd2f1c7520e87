#pragma once

#include "EntityRef.h"
#include "LiveCheck.h"
#include "PageBase.h"
#include "RecordTable.h"

#include <QHash>
#include <QList>

struct Domain;
struct Record;
class IdTable;
class QPushButton;

// The record page: a domain's records edited in place (display rows, editing rows,
// new rows), pause, start and delete per row and in bulk, select all, refresh,
// back, and the hand-over to the batch jobs.
//
// Every call to the service waits in a nested event loop in which other handlers
// may reload the domain list or the records. Rows carry their record's ID beside
// its pointer, handlers carry references, and both are checked against the live
// lists after every wait.
class RecordListPage : public PageBase
{
    Q_OBJECT

public:
    RecordListPage(PageHost *host, MainWindow2Form *ui);

    // Shows dm's loaded records in tableR and switches to the record page.
    void showRecords(Domain *dm);
    // The domain the page shows (looked up again); null when none or gone.
    Domain *shownDomain() const { return pageDomain.domain(); }
    // Forgets the shown domain (a new sign-in).
    void forgetShownDomain() { pageDomain = EntityRef(); }
    // Puts rec's row into display mode; with dm given, only while rec is still the
    // record with ID id among dm's records. False when nothing was shown.
    bool showRecordRow(Record *rec, Domain *dm = nullptr, int id = 0);
    // Scrolls the record's row into view and selects it; false when the page does
    // not show it.
    bool revealRecord(int recordID);
    // The records whose rows are checked, from the top.
    QList<Record *> checkedRecords() const;
    void activateRow(Record *rcp);
    void activateRowAdd();

    // The toolbar (the window's by-name slots of the form forward here).
    void checkAllRecords(bool checked);
    void deleteCheckedRecords();
    // Index 0 pauses, 1 starts the checked records.
    void pauseOrStartCheckedRecords(int index);
    // "添加解析": a new-record row at the top.
    void startNewRecord();
    void refreshRecords();
    void backToDomains();
    // Hands the checked records to the batch jobs.
    void sendCheckedToBatchJobs();

private:
    // A checked display row as the table shows it: the pointer it holds (not yet
    // checked against the live list), the record's ID and the host it shows.
    struct CheckedRow
    {
        Record *rec = nullptr;
        int recordID = 0;
        QString host;
    };
    QList<CheckedRow> checkedRows() const;
    Domain *recordPageDomain() const { return pageDomain.domain(); }
    // The row holding rec, the record with this ID (rec is compared, never
    // dereferenced); -1 when none.
    int recordRowOf(const Record *rec, int recordID) const;
    bool isShownRecord(const Record *rec, int recordID) const;
    // The loaded record the table has a row for, by its ID; null when none.
    Record *shownRecord(int recordID) const;
    void reloadRecordPage();
    void leaveRecordPage();
    void buildDisplayRow(int row, Record *rec, Domain *dm);
    void makeRowsInView();
    RecordTable::Editor buildEditorWidgets(int row);
    void saveEditedRow(const RecordTable::Editor &editor, Record *rcp, int recordID);
    void cancelEditedRow(Record *rcp, int recordID);
    void saveNewRow(const RecordTable::Editor &editor);
    void removeNewRow(const QWidget *hostField);
    void toggleRecordState(Record *rec, int recordID);
    void deleteRecord(Record *rec, int recordID);
    // What the given records (by decimal ID) should no longer be once deleted.
    static QHash<QString, LiveCheck::Record> deletedExpectations(const Domain &dm, const QStringList &ids);
    void trackNameButton(QPushButton *button);
    void forgetRowWidgets(int row);
    // True when rec is the address of the live record of dm with this ID. rec is
    // compared, never dereferenced.
    static bool holdsRecord(const Domain *dm, const Record *rec, int recordID);

    // The domain whose records the page shows.
    EntityRef pageDomain;
    // The column whose cell widget carries a display row's properties.
    int recordPropertyColumn = 0;
    // The table's rows by record ID, their checks and their lazy widgets.
    IdTable *recordRows = nullptr;
};
