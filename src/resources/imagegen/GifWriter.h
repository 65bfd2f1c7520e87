#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QVector>

// Writes an animated GIF89a (looping, one shared colour table, LZW-compressed
// frames), which Qt's image plug-ins can read but not write.
class GifWriter
{
public:
    // All frames must have the size given here. Pixels whose alpha is below
    // one half become transparent; the rest map to the nearest palette colour.
    GifWriter(QSize size, const QVector<QRgb> &palette);

    void addFrame(const QImage &frame, int delayMs);
    QByteArray data() const;

    // The palette indices of a frame as addFrame stores them (index 0 is the
    // transparent colour).
    QImage indexed(const QImage &frame) const;

    // LZW code stream (as in the image data blocks, before splitting into
    // sub-blocks) of the given palette indices.
    static QByteArray compress(const QByteArray &indices, int minCodeSize);

private:
    QSize size;
    QVector<QRgb> colours; // index 0 transparent, padded to a power of two
    int colourBits = 1;
    struct Frame
    {
        QByteArray indices;
        int delayMs;
    };
    QList<Frame> frames;
};
