#pragma once

#include <QByteArray>
#include <QString>

// A QR code as a PNG picture: black modules on white with the standard four-module
// quiet zone, each module `scale` pixels wide. Empty when the text does not fit.
namespace QrPicture {
QByteArray png(const QString &text, int scale = 6);
} // namespace QrPicture
