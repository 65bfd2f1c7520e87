#pragma once

#include <QByteArray>
#include <QString>

// Random values from the operating system's generator, and comparisons that do not
// leak where two secrets differ.
namespace Secrets {
QByteArray randomBytes(int count);
// count random bytes as lower-case hexadecimal text.
QString randomHex(int count);
// A password of letters and digits that is easy to type.
QString randomPassword(int length);
bool equal(const QByteArray &a, const QByteArray &b);
} // namespace Secrets
