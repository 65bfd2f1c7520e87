// Draws every picture of the resource bundle into a directory and writes the
// .qrc file that lists them together with the other bundle files; or, with
// --icons, the application icon as PNG files in the layout of an XDG icon theme.
//
//   zonary_imagegen <output dir> <qrc file> [<resource path>=<file> ...]
//   zonary_imagegen --icons <theme dir> <icon name> <size> ...
//       writes <theme dir>/<size>x<size>/apps/<icon name>.png for every size

#include "GifWriter.h"
#include "Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>

namespace {

bool fail(const QString &message)
{
    std::fprintf(stderr, "zonary_imagegen: %s\n", qPrintable(message));
    return false;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write %1").arg(path));
    return true;
}

bool fullyOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

bool writeImage(const QString &path, const QImage &image, const char *format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A picture without a transparent pixel is stored without an alpha channel:
    // the program then loads it without premultiplying every pixel, several
    // times faster (the login window's background is loaded at start-up).
    const bool opaque = qstrcmp(format, "png") == 0 && fullyOpaque(image);
    if (!writer.write(opaque ? image.convertToFormat(QImage::Format_RGB32) : image))
        return fail(QStringLiteral("cannot encode %1: %2").arg(path, writer.errorString()));
    return writeFile(path, buffer.data());
}

// Decodes a GIF with Qt's reader and compares every frame with what was meant
// to be stored, pixel by pixel.
bool decodesTo(const QByteArray &gif, const QList<QImage> &expected, const QString &what)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    for (int i = 0; i < expected.size(); ++i) {
        const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
        const QImage wanted = expected.at(i).convertToFormat(QImage::Format_ARGB32);
        if (decoded.size() != wanted.size())
            return fail(QStringLiteral("%1: frame %2 does not decode").arg(what).arg(i));
        for (int y = 0; y < wanted.height(); ++y) {
            for (int x = 0; x < wanted.width(); ++x) {
                const QRgb a = decoded.pixel(x, y);
                const QRgb b = wanted.pixel(x, y);
                const bool bothClear = qAlpha(a) == 0 && qAlpha(b) == 0;
                if (!bothClear && a != b)
                    return fail(
                        QStringLiteral("%1: frame %2 differs at %3,%4").arg(what).arg(i).arg(x).arg(y));
            }
        }
    }
    return true;
}

// Noise in many colours fills the LZW table several times, so the table
// reset and the widest codes are exercised as well.
bool encoderRoundTrips()
{
    QVector<QRgb> palette;
    for (int i = 0; i < 200; ++i)
        palette.append(qRgb(i, 255 - i, (i * 7) % 256));
    const QSize size(180, 120);
    GifWriter writer(size, palette);
    QRandomGenerator random(7);
    QList<QImage> wanted;
    for (int frame = 0; frame < 3; ++frame) {
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Runs of equal pixels alternate with noise.
                const int index = (x / 9 + frame) % 3 == 0 ? 5 : int(random.bounded(200));
                image.setPixel(x, y, (x + y) % 17 == 0 ? qRgba(0, 0, 0, 0) : palette.at(index));
            }
        }
        writer.addFrame(image, 50);
        wanted.append(writer.indexed(image));
    }
    return decodesTo(writer.data(), wanted, QStringLiteral("encoder check"));
}

bool writeSpinner(const QString &path)
{
    const QList<QImage> frames = Pictures::spinnerFrames();
    GifWriter writer(frames.first().size(), Pictures::spinnerPalette());
    QList<QImage> wanted;
    for (const QImage &frame : frames) {
        writer.addFrame(frame, 80);
        wanted.append(writer.indexed(frame));
    }
    const QByteArray gif = writer.data();
    return decodesTo(gif, wanted, path) && writeFile(path, gif);
}

QString qrcEntry(const QString &alias, const QString &file)
{
    return QStringLiteral("    <file alias=\"%1\">%2</file>\n")
        .arg(alias.toHtmlEscaped(), file.toHtmlEscaped());
}

// Every alias starts with the folder that doubles as the prefix, e.g.
// "image/100.ico" under prefix "/image" gives ":/image/image/100.ico".
bool writeQrc(const QString &qrcPath, const QList<QPair<QString, QString>> &entries)
{
    QMap<QString, QString> byPrefix;
    for (const auto &entry : entries) {
        const QString prefix = entry.first.section(QLatin1Char('/'), 0, 0);
        byPrefix[prefix] += qrcEntry(entry.first, entry.second);
    }
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n");
    for (auto it = byPrefix.cbegin(); it != byPrefix.cend(); ++it)
        qrc += QStringLiteral("  <qresource prefix=\"/%1\">\n%2  </qresource>\n").arg(it.key(), it.value());
    qrc += QStringLiteral("</RCC>\n");
    return writeFile(qrcPath, qrc.toUtf8());
}

bool writeThemeIcons(const QStringList &args)
{
    if (args.size() < 5)
        return fail(QStringLiteral("usage: zonary_imagegen --icons <theme dir> <icon name> <size> ..."));
    const QDir theme(args.at(2));
    const QString name = args.at(3);
    for (int i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size < 8 || size > 1024)
            return fail(QStringLiteral("bad icon size %1").arg(args.at(i)));
        const QString path = QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name);
        if (!writeImage(theme.filePath(path), Pictures::applicationIcon(size), "png"))
            return false;
    }
    return true;
}

bool run(const QStringList &args)
{
    if (args.value(1) == QLatin1String("--icons"))
        return writeThemeIcons(args);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: zonary_imagegen <output dir> <qrc file> [path=file ...]"));
    const QDir out(args.at(1));
    QList<QPair<QString, QString>> entries;

    if (!encoderRoundTrips())
        return false;

    const QString icon = QStringLiteral("image/100.ico");
    if (!writeImage(out.filePath(icon), Pictures::applicationIcon(), "ico"))
        return false;
    entries.append({ icon, out.filePath(icon) });

    const QString spinner = QStringLiteral("image/712.GIF");
    if (!writeSpinner(out.filePath(spinner)))
        return false;
    entries.append({ spinner, out.filePath(spinner) });

    for (const Pictures::Picture &picture : Pictures::stills()) {
        if (!writeImage(out.filePath(picture.path), picture.image, "png"))
            return false;
        entries.append({ picture.path, out.filePath(picture.path) });
    }
    // The same pictures at twice the pixels, as "name@2x.png" beside each: Qt takes
    // them on screens of more than one device pixel per pixel.
    for (const Pictures::Picture &picture : Pictures::stills(2)) {
        QString path = picture.path;
        path.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        if (!writeImage(out.filePath(path), picture.image, "png"))
            return false;
        entries.append({ path, out.filePath(path) });
    }

    for (int i = 3; i < args.size(); ++i) {
        const QString alias = args.at(i).section(QLatin1Char('='), 0, 0);
        const QString file = args.at(i).section(QLatin1Char('='), 1);
        if (alias.isEmpty() || file.isEmpty())
            return fail(QStringLiteral("bad bundle entry %1").arg(args.at(i)));
        entries.append({ alias, QFileInfo(file).absoluteFilePath() });
    }
    return writeQrc(args.at(2), entries);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    return run(app.arguments()) ? 0 : 1;
}
