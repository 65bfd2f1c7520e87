/*
 * Derives password hashes with a fresh random salt and checks a password by repeating the
 * derivation with the stored salt and rounds.
 */
#include "PasswordHasher.h"

#include "Secrets.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

namespace {
constexpr int Rounds = 10000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              HashBytes);
}
} // namespace

namespace PasswordHasher {

PasswordHash hash(const QString &password)
{
    PasswordHash result;
    result.salt = Secrets::randomBytes(SaltBytes);
    // Kept with the hash so that stored hashes still verify after the constant changes.
    result.rounds = Rounds;
    result.hash = derive(password, result.salt, Rounds);
    return result;
}

bool verify(const QString &password, const PasswordHash &stored)
{
    // A default-constructed PasswordHash has 0 rounds and no salt, and so matches no password.
    if (stored.rounds <= 0 || stored.salt.isEmpty())
        return false;
    return Secrets::equal(derive(password, stored.salt, stored.rounds), stored.hash);
}

} // namespace PasswordHasher
