#pragma once

#include "ChangeSink.h"

#include <QJsonObject>
#include <QString>

// One entry of the change journal as it is read back.
struct JournalEntry
{
    qint64 id = 0;
    // Milliseconds since the epoch, UTC.
    qint64 at = 0;
    QString account;
    QString runID;
    QString kind;
    int domainID = 0;
    QString domain;
    int recordID = 0;
    int groupID = 0;
    QJsonObject before;
    QJsonObject after;
    ChangeOutcome outcome = ChangeOutcome::InDoubt;
    int newID = 0;
    int code = 0;
    QString message;
    // When a read of the service's state settled an entry left in doubt; 0 for
    // an outcome the service's answer gave.
    qint64 settledAt = 0;
    // The entry this one undoes; 0 for none.
    qint64 undoes = 0;
};

// What the history shows; an empty field does not filter.
struct JournalFilter
{
    QString account;
    QString domain;
    QString runID;
    // -1 for every outcome.
    int outcome = -1;
    // Found in the host or the value, before or after.
    QString text;
};
