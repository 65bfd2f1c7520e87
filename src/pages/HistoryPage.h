#pragma once

#include "JournalEntry.h"
#include "PageBase.h"

class ChangeJournal;
class IdTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

// The change history: every journaled change, newest first, filtered by
// domain, run and outcome and searched by host or value, each with its state
// before and after. From here an entry or its whole run is undone, a domain's
// deleted records are restored, and the shown entries are exported.
class HistoryPage : public PageBase
{
    Q_OBJECT

public:
    HistoryPage(PageHost *host, MainWindow2Form *ui);

    QWidget *page() const { return pageWidget; }
    // Shows the page with the journal read again.
    void showPage();
    // Reads the journal again with the filters as they are.
    void reload();
    int shownCount() const;

    // The journal shown: the one installed for User's changes, if any.
    static ChangeJournal *journal();

private:
    void build();
    void makeRow(int row, int id);
    JournalFilter filter() const;
    qint64 selectedEntry() const;
    void undoSelected();
    void undoRun();
    void settleNow();
    void restoreDeleted();
    void exportShown();
    void showUndoLines(const QString &heading, const QVector<qint64> &ids, bool wholeRun,
                       const QString &runID);

    QWidget *pageWidget = nullptr;
    QLineEdit *domainFilter = nullptr;
    QLineEdit *runFilter = nullptr;
    QComboBox *outcomeFilter = nullptr;
    QLineEdit *searchField = nullptr;
    QTableWidget *table = nullptr;
    IdTable *rows = nullptr;
    QLabel *countLabel = nullptr;
    QTextEdit *resultLines = nullptr;
};
