#pragma once

#include "JournalEntry.h"

#include <QByteArray>
#include <QVector>

// The journal's entries as files: CSV (one line per entry, states as JSON
// text) and JSON (an array of objects).
namespace JournalExport {

QByteArray csv(const QVector<JournalEntry> &entries);
QByteArray json(const QVector<JournalEntry> &entries);
QString outcomeName(ChangeOutcome outcome);

} // namespace JournalExport
