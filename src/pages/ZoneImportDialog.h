#pragma once

#include "EntityRef.h"
#include "ZonePreview.h"

#include <QDialog>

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

protected:
    // While a run waits for the service the dialog stays: closing then stops the
    // run and closes the dialog after the call under way.
    void closeEvent(QCloseEvent *event) override;

private:
    void apply();
    void applyItem(QTreeWidgetItem *item);
    QTreeWidgetItem *section(const QString &title, int count);
    void addCheckable(QTreeWidgetItem *parent, const QString &text, int kind, int index, bool checked);
    void report(bool ok, const QString &line);

    const EntityRef domain;
    const QString domainName;
    const ZonePreview preview;
    QLabel *summary = nullptr;
    QTreeWidget *tree = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *stopButton = nullptr;
    QTextEdit *okList = nullptr;
    QTextEdit *failList = nullptr;
    bool isRunning = false;
    bool mustStop = false;
    bool closeWhenStopped = false;
};
