#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The program's own pictures, drawn with QPainter. Each entry is a file name
// below its resource prefix folder and the picture to store there.
namespace Pictures {

struct Picture
{
    QString path; // relative to the output directory, e.g. "image3/a2/qietu/guanbi.png"
    QImage image;
};

// The still pictures, drawn with scale pixels per unit (1, or 2 for the @2x
// copies that high-density screens use).
QList<Picture> stills(int scale = 1);

// Frames of the busy animation (a ring of dots whose bright spot turns).
QList<QImage> spinnerFrames();
QVector<QRgb> spinnerPalette();

// The application icon, drawn on a 48-unit grid and scaled to size x size pixels.
QImage applicationIcon(int size = 48);

} // namespace Pictures
