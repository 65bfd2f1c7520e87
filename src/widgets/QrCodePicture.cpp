#include "QrCodePicture.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

namespace {

constexpr int quietZone = 4;

struct CodeDeleter
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

QImage qrCodePicture(const QString &text, int side)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return QImage();
    const std::unique_ptr<QRcode, CodeDeleter> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M));
    if (!code)
        return QImage();

    const int modules = code->width + 2 * quietZone;
    // Whole pixels per module keep the edges sharp; a code larger than the
    // square still gets one pixel per module.
    const int scale = qMax(1, side / modules);
    const int size = modules * scale;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte: dark module.
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + quietZone) * scale, (y + quietZone) * scale, scale, scale, Qt::black);
        }
    }
    return image;
}
