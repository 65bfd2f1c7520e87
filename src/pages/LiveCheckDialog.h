#pragma once

#include "LiveCheck.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "检查生效": a table of the checked records (rows) and the servers asked
// (columns), each cell telling whether that server serves the record as intended,
// not yet, differently (with what it answered) or could not be reached; a progress
// bar over the 60 s the check may take, and a stop button. Not modal: the window
// stays usable while the servers are asked.
class LiveCheckDialog : public QDialog
{
    Q_OBJECT

public:
    LiveCheckDialog(const QString &title, QWidget *parent = nullptr);

    void start(const QList<LiveCheck::Record> &records, const QStringList &nameServers);
    LiveCheck *check() const { return liveCheck; }
    // The cell's text as shown.
    QString cellText(int record, int server) const;
    QString statusText() const;

private:
    void refresh();

    LiveCheck *liveCheck;
    QLabel *status;
    QProgressBar *progress;
    QTableWidget *table;
    QPushButton *stopButton;
    QPushButton *againButton;
    QList<LiveCheck::Record> lastRecords;
    QStringList lastNameServers;
};
