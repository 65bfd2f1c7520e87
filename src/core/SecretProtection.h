#pragma once

#include <QByteArray>
#include <QString>

// Protection of the remembered password. The protected text is Base64 of
// AES-128 (outer key: MD5 of the passphrase) over a fresh random inner key
// followed by AES-128 (inner key) over qCompress(secret, 9), padded to whole
// blocks. The one-argument forms use the configured passphrase.
QString encryptSecret(const QByteArray &secret);
QByteArray decryptSecret(const QString &text);

QString encryptSecret(const QByteArray &secret, const QString &passphrase);

// Returns an empty array for short, misaligned or damaged input and for text
// protected under another passphrase.
QByteArray decryptSecret(const QString &text, const QString &passphrase);
