#pragma once

#include "BatchRowGrid.h"
#include "LiveCheck.h"
#include "PageBase.h"

#include <QList>
#include <QStringList>

struct Record;
class BusyOverlay;
class QPushButton;
class QStackedWidget;
class QTextEdit;

// The batch jobs page: a list of domain names on the left and three tabs that add,
// change or delete records across all of them. Each tab has its rows
// (BatchRowGrid), an input and a result sub-page, a busy overlay with a stop
// button, and runs its job (BatchRun) one domain after another.
//
// A run waits for the service in nested event loops, during which the user may
// switch tabs, start another tab's run, or hand records over from the record page,
// which refills the edit tab's rows. A run therefore works on a copy of its rows'
// values taken when it starts, and a tab does not start a second run while its
// first one is going.
class BatchPage : public PageBase
{
    Q_OBJECT

public:
    BatchPage(PageHost *host, MainWindow2Form *ui);

    // The domain list of the batch jobs: the names typed or handed over, one per
    // line, trimmed, without empty lines and repeats; the field shows the result.
    QStringList readDomainList();

    // The rows of a tab.
    BatchRowGrid *rows(BatchKind kind);
    // True while a run of the tab is going.
    bool isRunning(BatchKind kind) const;

    // The record page's hand-over: the domain's name becomes the domain list and
    // the edit tab gets one row per record (at most five), filled from them; with
    // no records the add tab is shown instead.
    void takeRecords(const QString &domainName, const QList<Record> &records);

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_bataddnew_clicked();
    void on_pushButton_bateditnew_clicked();
    void on_pushButton_batdelnew_clicked();
    void on_pushButton_dobatadd_clicked();
    void on_pushButton_dobatedit_clicked();
    void on_pushButton_dobatdel_clicked();
    void on_pushButton_43_clicked();
    void on_pushButton_46_clicked();
    void on_pushButton_59_clicked();
    void on_tabWidget_bat_currentChanged(int index);
    void on_pushButton_42_clicked();
    void on_pushButton_batLive1_clicked();
    void on_pushButton_batLive2_clicked();
    void on_pushButton_batLive3_clicked();

private:
    struct Tab
    {
        BatchRowGrid *grid = nullptr;
        QStackedWidget *stack = nullptr;
        QWidget *inputPage = nullptr;
        QWidget *resultPage = nullptr;
        QPushButton *newRowButton = nullptr;
        QPushButton *backButton = nullptr;
        QTextEdit *okList = nullptr;
        QTextEdit *failList = nullptr;
        QString noRowsNotice;
        QPushButton *liveButton = nullptr;
        bool running = false;
        // What the last run should have made the servers answer.
        QList<LiveCheck::Record> liveExpectations {};
        QStringList nameServers {};
    };

    Tab &tab(BatchKind kind);
    BusyOverlay *overlay(BatchKind kind) const;
    void run(BatchKind kind);
    void runDomains(BatchKind kind, const QStringList &names);
    void reset(BatchKind kind);
    void checkLive(BatchKind kind);

    // Set up on first use: the grids need the window's line menu, which the
    // window creates after its pages.
    Tab tabs[3];
    bool tabsReady = false;
};
