#pragma once

#include <QString>

class QDateTime;

// The parts of a crash report that do not depend on the platform.

// The dump's file name for a crash at the given local time: "HHmmss.zzz.qcp",
// in the working directory.
QString crashDumpFileName(const QDateTime &localTime);

// The apology box's title and rich text for an error code.
QString crashApologyTitle();
QString crashApologyText(const QString &errorCode);

// Shows the apology box (modal, no parent, one OK button) and waits until the user
// closes it. Needs a QApplication.
void showCrashApology(const QString &errorCode);

// Writes size bytes at data, compressed with qCompress at the default level, to
// fileName, replacing any file of that name. The file is readable by its owner
// only (0600) from the moment it is created. Nothing is left behind when the
// file cannot be written. False on failure.
bool writeCompressedDump(const QString &fileName, const char *data, qint64 size);
