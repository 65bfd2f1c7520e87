#pragma once

#include "PageBase.h"
#include "SearchStore.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>

class ClockTimer;
class IdTable;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class SearchIndex;

// The search page: every record of every domain, found through the local index
// (SearchIndex) by free text and filters; results in a table of record IDs as
// they are found; a click opens the record on its domain's record page. Checked
// results are paused, started, deleted or given a new TTL, line or value as one
// bulk action on the IDs captured at its start, through the record calls the
// record page uses, with a result line per record (SearchActions.cpp).
class SearchPage : public PageBase
{
    Q_OBJECT

public:
    SearchPage(PageHost *host, MainWindow2Form *ui);
    ~SearchPage() override;

    // The page's own widgets (tests reach them here).
    struct Controls
    {
        QWidget *page = nullptr;
        QLineEdit *text = nullptr;
        QComboBox *type = nullptr;
        QComboBox *line = nullptr;
        QLineEdit *ttlMin = nullptr;
        QLineEdit *ttlMax = nullptr;
        QComboBox *state = nullptr;
        QComboBox *group = nullptr;
        QPushButton *search = nullptr;
        QLabel *progress = nullptr;
        QPushButton *refresh = nullptr;
        QPushButton *pause = nullptr;
        QLabel *summary = nullptr;
        QTableWidget *table = nullptr;
        QCheckBox *all = nullptr;
        QPushButton *pauseChecked = nullptr;
        QPushButton *startChecked = nullptr;
        QPushButton *deleteChecked = nullptr;
        QLineEdit *newTtl = nullptr;
        QPushButton *changeTtl = nullptr;
        QComboBox *newLine = nullptr;
        QPushButton *changeLine = nullptr;
        QLineEdit *findValue = nullptr;
        QLineEdit *replaceValue = nullptr;
        QPushButton *replace = nullptr;
    };
    const Controls &controls() const { return c; }
    SearchIndex *index() const { return searchIndex.get(); }
    IdTable *resultRows() const { return rows; }
    // The open before -> after preview of a replacement, if any.
    QDialog *replacePreview() const { return preview; }

    // Starts keeping the signed-in account's index in the user's cache folder,
    // unless the deployment turns the index off; in another folder; stops it.
    void startIndex();
    void startIndexIn(const QString &folder);
    void stopIndex();
    // Shows the page.
    void showPage();
    void runSearch();
    // The results as shown, by record ID.
    const QHash<int, IndexedRecord> &shownResults() const { return results; }

    // ---- bulk actions on the checked results (SearchActions.cpp)
    void pauseOrStartChecked(bool pause);
    void deleteChecked();
    void changeTtlOfChecked();
    void changeLineOfChecked();
    // Opens the preview of the replacement; its confirmation runs it.
    void previewReplace();

private:
    // How long after the window's last wait the index reads again.
    static constexpr int IndexResumeMs = 300;
    ClockTimer *resumeIndex = nullptr;
    void buildPage();
    void showProgress();
    void refillFilters();
    void addResults(int search, const QVector<IndexedRecord> &matches);
    void finishSearch(int search, int matches, bool failed, bool partial);
    void makeRow(int row, int recordID);
    void updateRow(int recordID);
    void openResult(int row);
    struct Change
    {
        int recordID = 0;
        QString before;
        QString after;
    };
    void runReplace(const QList<Change> &changes);
    // The checked results as the run captures them; empty (with a notice) when
    // none are checked or another bulk action runs.
    QList<IndexedRecord> capturedResults();
    void report(const QStringList &okList, const QStringList &failList);
    // Sends one record call for each record as one bulk action, with a result
    // line each: `call` returns what its success line adds after the record, or
    // a null string when the call failed.
    using RecordCall = std::function<QString(Domain &dm, const IndexedRecord &record)>;
    void runOnResults(const QList<IndexedRecord> &records, const RecordCall &call);
    static QString describe(const IndexedRecord &r);

    Controls c;
    std::unique_ptr<SearchIndex> searchIndex;
    IdTable *rows = nullptr;
    QHash<int, IndexedRecord> results;
    int currentSearch = 0;
    bool currentPartial = false;
    QPointer<QDialog> preview;
};
