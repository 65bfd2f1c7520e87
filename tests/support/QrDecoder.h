#pragma once

#include <QImage>
#include <QString>

// Reads the QR code in a picture with zbar's command-line reader (zbarimg, from
// Debian's zbar-tools), an implementation independent of the one that drew it.
// Returns the decoded text, or the reader's complaint prefixed with "<error>".
QString decodeQrCode(const QImage &picture);
