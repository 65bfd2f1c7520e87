/*
 * Turns equally sized pictures into the bytes of one looping GIF. The constructor fixes the colour
 * table, addFrame reduces a picture to one palette index per pixel and keeps it, and data writes
 * the header, the table and the frames, compressing each as it goes. The variable-width codes pass
 * through a bit packer and are then cut into length-prefixed blocks.
 */
#include "GifWriter.h"

#include <unordered_map>

namespace {

// GIF numbers are little-endian: 300 goes out as 0x2c, 0x01.
void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Collects variable-width codes least significant bit first.
class BitPacker
{
public:
    void put(int code, int width)
    {
        // Fewer than 8 bits wait here between calls and compress sends codes of at most 12 bits,
        // so 32 bits are enough. Codes 4, 1, 5 at width 3 give 0x4c, then 0x01 from finish.
        buffer |= quint32(code) << filled;
        filled += width;
        while (filled >= 8) {
            bytes.append(char(buffer & 0xff));
            buffer >>= 8;
            filled -= 8;
        }
    }
    QByteArray finish()
    {
        if (filled > 0)
            bytes.append(char(buffer & 0xff));
        buffer = 0;
        filled = 0;
        return bytes;
    }

private:
    QByteArray bytes;
    quint32 buffer = 0;
    int filled = 0;
};

void putSubBlocks(QByteArray &out, const QByteArray &data)
{
    // A length byte holds at most 255: 600 bytes become blocks of 255, 255 and 90. The zero length
    // below ends the list, also when data is empty.
    for (int at = 0; at < data.size(); at += 255) {
        const int length = qMin(255, data.size() - at);
        out.append(char(length));
        out.append(data.constData() + at, length);
    }
    out.append('\0');
}

int squaredDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

} // namespace

GifWriter::GifWriter(QSize size, const QVector<QRgb> &palette)
    : size(size)
{
    colours.append(qRgba(0, 0, 0, 0));
    // Index 0 is taken by the transparent entry, so at most 255 of the given colours fit.
    colours += palette.mid(0, 255);
    while ((1 << colourBits) < colours.size())
        ++colourBits;
    // The header can only state a power of two: 13 colours plus the transparent one need 4 bits,
    // hence 16 entries.
    colours.resize(1 << colourBits);
}

QImage GifWriter::indexed(const QImage &frame) const
{
    // Undoes premultiplied alpha, so a half-transparent edge pixel is compared by its full colour,
    // not a darkened one.
    const QImage source = frame.convertToFormat(QImage::Format_ARGB32);
    QImage result(size, QImage::Format_Indexed8);
    result.setColorTable(colours);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            int best = 0;
            if (qAlpha(pixel) >= 128) {
                int bestDistance = INT_MAX;
                for (int i = 1; i < colours.size(); ++i) {
                    const int distance = squaredDistance(pixel, colours.at(i));
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
            }
            result.setPixel(x, y, uint(best));
        }
    }
    return result;
}

void GifWriter::addFrame(const QImage &frame, int delayMs)
{
    const QImage image = indexed(frame);
    QByteArray indices;
    indices.reserve(size.width() * size.height());
    // Copied row by row because scan lines are padded to four bytes.
    for (int y = 0; y < size.height(); ++y)
        indices.append(reinterpret_cast<const char *>(image.constScanLine(y)), size.width());
    frames.append({ indices, delayMs });
}

// Indices must be below 1 << minCodeSize; the codes from there on are clear, end and the table
// entries.
QByteArray GifWriter::compress(const QByteArray &indices, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    const int maxCodes = 4096;

    BitPacker packer;
    std::unordered_map<quint32, int> table;
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    auto reset = [&] {
        table.clear();
        codeSize = minCodeSize + 1;
        nextCode = endCode + 1;
    };

    packer.put(clearCode, codeSize);
    if (indices.isEmpty()) {
        packer.put(endCode, codeSize);
        return packer.finish();
    }
    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const quint8 symbol = quint8(indices.at(i));
        // The table holds strings of two or more symbols, each as the code of its beginning plus
        // one last symbol; single symbols are their own codes.
        const quint32 key = (quint32(prefix) << 8) | symbol;
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        packer.put(prefix, codeSize);
        // The reader widens its codes as soon as the next code it would add
        // no longer fits, one step behind the writer's table.
        if (nextCode == (1 << codeSize) && codeSize < 12)
            ++codeSize;
        if (nextCode < maxCodes) {
            table.emplace(key, nextCode++);
        } else {
            // The clear code must go out before reset narrows the width, because the reader still
            // expects 12 bits.
            packer.put(clearCode, codeSize);
            reset();
        }
        prefix = symbol;
    }
    packer.put(prefix, codeSize);
    // The reader adds an entry for this last code too, so the end code may already need the wider
    // form.
    if (nextCode == (1 << codeSize) && codeSize < 12)
        ++codeSize;
    packer.put(endCode, codeSize);
    return packer.finish();
}

QByteArray GifWriter::data() const
{
    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    out.append(char(0x80 | ((colourBits - 1) << 4) | (colourBits - 1))); // global table, its size
    out.append('\0'); // background colour index
    out.append('\0'); // no aspect ratio
    for (QRgb colour : colours) {
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }

    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    putWord(out, 0);
    out.append('\0');

    const int minCodeSize = qMax(2, colourBits);
    for (const Frame &frame : frames) {
        out.append("\x21\xf9\x04", 3);
        // Each frame is a whole picture; without the restore, old pixels would show through its
        // transparent ones.
        out.append(char((2 << 2) | 1)); // restore to background, colour 0 is transparent
        putWord(out, frame.delayMs / 10);
        out.append('\0');
        out.append('\0');

        out.append('\x2c');
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append('\0'); // no local table, not interlaced
        out.append(char(minCodeSize));
        putSubBlocks(out, compress(frame.indices, minCodeSize));
    }
    out.append('\x3b');
    return out;
}
