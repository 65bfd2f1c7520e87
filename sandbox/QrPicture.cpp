/*
 * Turns text into a QR code and assembles a greyscale PNG around it by hand. The module grid from
 * libqrencode is blown up to pixel rows, packed by zlib into a single data chunk and framed by
 * appendChunk(). An empty array comes back when encoding or compression fails or the scale is
 * below 1.
 */
#include "QrPicture.h"

#include <QtEndian>
#include <memory>
#include <qrencode.h>
#include <zlib.h>

namespace {
constexpr int QuietZone = 4;

void appendChunk(QByteArray &png, const char type[4], const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
    png.append(length, 4);
    // The checksum covers the chunk type and data but not the length, so these two are joined
    // before it is computed.
    QByteArray body(type, 4);
    body.append(data);
    png.append(body);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(body.constData()),
                            static_cast<uInt>(body.size()));
    char crcBytes[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), crcBytes);
    png.append(crcBytes, 4);
}
} // namespace

QByteArray QrPicture::png(const QString &text, int scale)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || scale < 1)
        return {};

    // The quiet zone counts on both sides: 21 modules at scale 6 give (21 + 8) * 6 = 174 pixels.
    const int modules = code->width + 2 * QuietZone;
    const int side = modules * scale;
    // Eight-bit grey rows, each led by filter type 0 (none).
    QByteArray pixels;
    pixels.reserve((side + 1) * side);
    for (int y = 0; y < side; ++y) {
        const int row = y / scale - QuietZone;
        pixels.append('\0');
        for (int x = 0; x < side; ++x) {
            const int column = x / scale - QuietZone;
            const bool inside = row >= 0 && row < code->width && column >= 0 && column < code->width;
            // Only the lowest bit of a libqrencode module byte means black; the other bits
            // describe the module's role and must be masked off.
            const bool dark = inside && (code->data[row * code->width + column] & 1);
            pixels.append(dark ? '\0' : '\xff');
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(pixels.size()));
    QByteArray packed(static_cast<int>(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef *>(pixels.constData()), static_cast<uLong>(pixels.size()), 9)
        != Z_OK)
        return {};
    // compress2 has replaced the upper bound with the real length, so the unused tail is cut off.
    packed.resize(static_cast<int>(packedSize));

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(side), header.data());
    qToBigEndian<quint32>(static_cast<quint32>(side), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // greyscale
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
