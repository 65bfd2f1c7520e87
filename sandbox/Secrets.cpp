/*
 * Draws random bytes, hexadecimal text and passwords from the system generator, and compares byte
 * arrays without stopping at the first difference.
 */
#include "Secrets.h"

#include <QRandomGenerator>

namespace Secrets {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// The text is twice as long as count: 24 bytes give 48 characters.
QString randomHex(int count)
{
    return QString::fromLatin1(randomBytes(count).toHex());
}

QString randomPassword(int length)
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Minus one leaves out the terminating NUL.
    const int size = static_cast<int>(sizeof(alphabet)) - 1;
    QString password;
    for (int i = 0; i < length; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    return password;
}

bool equal(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are OR-ed together, so the time taken does not show where they lie.
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace Secrets
