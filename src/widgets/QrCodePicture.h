#pragma once

#include <QImage>
#include <QString>

// A QR code of text (UTF-8, error correction level M, the smallest version that
// holds it), drawn black on white with the standard quiet zone of four modules
// and scaled by whole pixels to fit a square of at most `side` pixels. A null
// image when the text does not fit in any QR code or is empty.
QImage qrCodePicture(const QString &text, int side);
