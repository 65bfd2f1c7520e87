/*
 * Keeps salt, digest and round count together so that verify() can repeat the derivation made by
 * hash().
 */
#pragma once

#include <QByteArray>
#include <QString>

// Salted PBKDF2-HMAC-SHA256 password hashes.
struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int rounds = 0;
};

namespace PasswordHasher {
PasswordHash hash(const QString &password);
bool verify(const QString &password, const PasswordHash &stored);
} // namespace PasswordHasher
