#pragma once

#include <QByteArray>
#include <QString>

// The desktop's keyring through QtKeychain: the Secret Service on Linux
// (GNOME Keyring, KWallet), the credential store on Windows, the keychain on
// macOS. Entries belong to the service "Zonary" and are named after the
// account's e-mail address.
//
// Every call waits for the keyring in a nested event loop, for at most
// TimeoutMs on the Clock (a keyring may ask the user to unlock it).
namespace Keyring {

enum class Status {
    Done,
    NotFound, // the keyring answered: no such entry
    Unavailable, // no keyring answered (none on the bus, locked and refused, timed out)
};

constexpr int TimeoutMs = 30000;

// The secret is handed over as UTF-8 text.
Status store(const QString &account, const QByteArray &secret);
Status load(const QString &account, QByteArray &secret);
// Removing an entry that does not exist counts as done.
Status forget(const QString &account);

} // namespace Keyring
