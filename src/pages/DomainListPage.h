#pragma once

#include "PageBase.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Domain;
class HoverTracker;
class IdTable;
class QPoint;
class QCheckBox;
class QColor;
class QPushButton;
class QTableWidgetItem;

// The domain list: the incrementally built table with its hover highlight, the
// actions of a row and of the toolbar (pause, start, lock, unlock, delete, select
// all), search, refresh, the hand-over to the batch jobs and the result page.
//
// Every call to the service waits in a nested event loop, during which the domain
// list may be reloaded or rows removed. Handlers therefore carry domain IDs and
// look the domain up again after each wait.
class DomainListPage : public PageBase
{
    Q_OBJECT

public:
    // The name column's width in a window of its default size.
    static constexpr int NameColumnWidth = 480;

    DomainListPage(PageHost *host, MainWindow2Form *ui);

    // Shows the domains of a group (0: all) that match the search: a first build
    // from the top, or appended rows up to `limit`.
    void buildDomainTable(int groupID, bool append, int limit);
    // Shows dm's new lock and pause state in its row, or removes the row.
    void updateDomainRow(Domain *dm, bool remove);
    bool matchesSearch(const QString &name) const;
    void showResultLists(const QStringList &okList, const QStringList &failList);
    // Reloads what is marked for reloading and shows the group that was shown.
    void reloadAndReselectGroup();
    // The poll's step: appends rows near the bottom, rebuilds an emptied table.
    void pollDomainTable();
    // Makes the cell widgets of a view full of rows ahead of their domains, a row
    // per turn of the event loop; the next builds take them first.
    void prepareRowCells();
    bool isPreparingRowCells() const { return preparingRowCells; }

    // The toolbar and the result page (the window's by-name slots of the form
    // forward here).
    // "全选": checks or unchecks every row, after loading the rest when asked.
    void checkAllRows();
    void deleteCheckedDomains();
    // Index 0 pauses, 1 starts the checked domains.
    void pauseOrStartChecked(int index);
    // Index 0 locks, 1 unlocks the checked domains.
    void lockOrUnlockChecked(int index);
    // Hands the checked names to the batch jobs and opens them.
    void sendCheckedToBatchJobs();
    // Shows the chosen group again with the new search text.
    void applySearch(const QString &text);
    void refreshDomains();
    void openAddDomains();
    void closeResultLists();
    // Loads the domain's records and shows them on the record page.
    void openDomainRecords(int domainsID);

    // The domains whose rows are checked, from the top, with their names: what a
    // bulk action captures when it starts.
    struct CheckedDomain
    {
        int domainsID = 0;
        QString name;
    };
    QList<CheckedDomain> checkedDomains() const;
    // Notice, box or result page for a bulk action's outcome.
    void reportBulkResult(const QStringList &okList, const QStringList &failList);

private:
    void setUpDomainTable();
    void addDomainRow(int row);
    void makeRowsInView();
    void makeDomainRowWidgets(int row, const Domain &dm);

    // A row's cell widgets, hidden in the viewport until a row takes them.
    struct RowCells
    {
        QPushButton *nameCell = nullptr;
        QCheckBox *check = nullptr;
        QPushButton *name = nullptr;
        QPushButton *stateCell = nullptr;
        QPushButton *lock = nullptr;
        QPushButton *pause = nullptr;
        QPushButton *remove = nullptr;
    };
    RowCells createRowCells();
    void prepareNextRowCells();
    QWidget *domainPropertyWidget(int row) const;
    int countMatchingDomains(int groupID) const;
    void paintRow(QTableWidgetItem *item, const QColor &colour);
    void updateHoverHighlight(const QPoint &globalPos);
    void clearHoverHighlight();
    void toggleDomainLock(int domainsID);
    void toggleDomainPause(int domainsID);
    void deleteDomainRow(int domainsID);
    bool refuseLockedDomain(const Domain &dm);
    void reloadForReselect(int groupID);

    // The table's rows by domain ID, their checks and their lazy widgets.
    IdTable *domainRows = nullptr;
    // Raised by every build. A build that yielded to the event loop and finds the
    // number changed when it resumes was overtaken by a newer one and stops
    // without touching the table. Builds nest like calls, so the newer build has
    // always finished by then, however many were started in between.
    int buildGeneration = 0;
    // The item painted with the hover colour; null when none.
    QTableWidgetItem *hoveredItem = nullptr;
    // Set up with the page: follows the cursor over the table's viewport.
    HoverTracker *hover = nullptr;
    // The column whose cell widget carries a row's properties (the form's sample
    // rows use column 1; built rows column 0).
    int domainPropertyColumn = 1;
    // Set from a new table's first batch until the event loop has run once: the
    // first paint gets only the rows in view, also when the table lays itself
    // out during that paint and announces its new scroll range.
    bool onlyRowsInView = false;
    // Made by prepareRowCells, taken from the front.
    QList<RowCells> preparedRowCells;
    bool preparingRowCells = false;
};
