#pragma once

#include "EntityRef.h"
#include "LiveCheck.h"
#include "PageBase.h"
#include "RecordTable.h"

#include <QHash>
#include <QList>

struct Domain;
struct Record;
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
    using PageBase::PageBase;

    // Shows dm's loaded records in tableR and switches to the record page.
    void showRecords(Domain *dm);
    // The domain the page shows (looked up again); null when none or gone.
    Domain *shownDomain() const { return pageDomain.domain(); }
    // Forgets the shown domain (a new sign-in).
    void forgetShownDomain() { pageDomain = EntityRef(); }
    // Puts rec's row into display mode; with dm given, only while rec is still the
    // record with ID id among dm's records. False when nothing was shown.
    bool showRecordRow(Record *rec, Domain *dm = nullptr, int id = 0);
    // The records whose rows are checked, from the top.
    QList<Record *> checkedRecords() const;
    void activateRow(Record *rcp);
    void activateRowAdd();

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_checkBoxR_clicked(bool checked);
    void on_btnDelR_clicked();
    void on_cbRcsPause_activated(int index);
    void on_pushButton_15_clicked();
    void on_pushButton_30_clicked();
    void on_pushButton_31_clicked();
    void on_pushButton_Rbat_clicked();

private:
    Domain *recordPageDomain() const { return pageDomain.domain(); }
    int recordRowOf(const Record *rec) const;
    bool isShownRecord(const Record *rec, int recordID) const;
    void reloadRecordPage();
    void leaveRecordPage();
    void buildDisplayRow(int row, Record *rec, Domain *dm, bool checked);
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
    bool makesRowsOnScroll = false;
};
