#pragma once

#include "EntityRef.h"
#include "LiveCheck.h"
#include "ZoneImportPlan.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The preview of a zone-file import and its run: what the file adds, changes and
// leaves, the records only on the service (deleting them is opt-in), and what the
// file cannot express or the client cannot manage. Apply runs the checked items
// through the record calls, one by one, stoppable, writing one result line per
// record into the success or failure list.
//
// Each call waits in a nested event loop: the run holds the domain as an
// EntityRef and looks it up again after every wait; the dialog itself may be
// closed meanwhile (the caller holds it in a QPointer).
class ZoneImportDialog : public QDialog
{
    Q_OBJECT

public:
    ZoneImportDialog(const EntityRef &domain, const QString &domainName, const ZonePreview &preview,
                     QWidget *parent = nullptr);

    // Number of items the apply run would send.
    int checkedCount() const;
    bool running() const { return isRunning; }

signals:
    // After a run that sent at least one change.
    void applied();
    // "检查生效" after a run: what the servers should answer now.
    void liveCheckRequested(const QList<LiveCheck::Record> &records, int nsGroupID);

protected:
    // While a run waits for the service the dialog stays: closing then stops the
    // run and closes the dialog after the call under way.
    void closeEvent(QCloseEvent *event) override;

private:
    // What became of one call, as the user is told.
    enum class Outcome { Applied, Refused, InDoubt };
    struct Tally
    {
        int added = 0, changed = 0, deleted = 0, restored = 0, refused = 0, inDoubt = 0;
    };

    void apply();
    // Runs one step; `deletedOk` holds the deletions that went through, which a
    // failed replacement creates again.
    void applyStep(const ZonePlanStep &step, QSet<int> &deletedOk, QSet<int> &restored);
    QTreeWidgetItem *section(const QString &title, int count);
    void addCheckable(QTreeWidgetItem *parent, const QString &text, int kind, int index, bool checked);
    // The outcome of the call that just returned `ok`, and its result line.
    Outcome outcomeOf(bool ok) const;
    // Counts an outcome: `applied` when applied, else as refused or in doubt.
    Outcome count(Outcome outcome, int &applied);
    void report(Outcome outcome, const QString &line);
    QString resultLine(const ZoneEntry &e, const QString &what) const;
    QString summaryText() const;
    void expect(const ZoneEntry &e, bool present);

    const EntityRef domain;
    const QString domainName;
    const ZonePreview preview;
    QLabel *summary = nullptr;
    QTreeWidget *tree = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *liveButton = nullptr;
    // What the last run's applied steps should have made the servers answer.
    QList<LiveCheck::Record> liveExpectations;
    int nsGroupID = 100;
    QTextEdit *okList = nullptr;
    QTextEdit *failList = nullptr;
    QLabel *resultSummary = nullptr;
    Tally tally;
    bool isRunning = false;
    bool mustStop = false;
    bool closeWhenStopped = false;
};
