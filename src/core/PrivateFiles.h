#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSettings;

// Files the program writes for the user alone: the settings file and crash
// dumps hold secrets (the remembered password where no keyring answers, the
// memory of the process), so nobody else on the computer may read them.
// On Windows the per-user locations are private already and these do nothing
// more than the plain operations.
namespace PrivateFiles {

// Replaces path with bytes atomically, through a file that is readable and
// writable by its owner only from the moment it is created (0600, whatever the
// umask and the permissions of a file it replaces). False on failure, leaving
// any earlier file as it was and nothing else behind.
bool write(const QString &path, const QByteArray &bytes);

// Makes the program's own settings folder 0700 and the settings file 0600,
// creating both when missing, so that the settings object, which keeps the
// permissions of the file it replaces, writes an owner-only file from the
// first write on.
void prepareSettingsFile(const QString &path);

} // namespace PrivateFiles

// The per-user settings store QSettings("Zonary", "zonary"), its file made
// owner-only first.
std::unique_ptr<QSettings> openUserSettings();
