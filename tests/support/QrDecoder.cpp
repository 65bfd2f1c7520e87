/*
 * Saves the picture as a PNG in a temporary directory, runs zbarimg on it and turns what the
 * program printed, or the step that failed, into one string.
 */
#include "QrDecoder.h"

#include <QProcess>
#include <QTemporaryDir>

QString decodeQrCode(const QImage &picture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    if (!dir.isValid() || !picture.save(path, "PNG"))
        return QStringLiteral("<error> cannot save the picture");
    QProcess reader;
    reader.start(QStringLiteral("zbarimg"),
                 { QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                   QStringLiteral("-Sqrcode.enable"), path });
    if (!reader.waitForStarted())
        return QStringLiteral("<error> zbarimg is not installed (zbar-tools)");
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("<error> zbarimg did not finish");
    if (reader.exitCode() != 0)
        return QStringLiteral("<error> zbarimg found no code: ")
            + QString::fromLocal8Bit(reader.readAllStandardError());
    QString text = QString::fromUtf8(reader.readAllStandardOutput());
    // With --raw the reader ends the code's text with a newline of its own. Only one is removed,
    // so a newline that belongs to the text stays.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
