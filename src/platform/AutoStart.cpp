#include "AutoStart.h"

#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

const QString EntryName = QStringLiteral("zonary.desktop");
// The same name and icon as the installed menu entry (packaging/zonary.desktop).
const QString ApplicationName = QStringLiteral("Zonary");
const QString IconName = QStringLiteral("zonary");

// An argument of Exec= in double quotes: inside the quotes ", `, $ and \ take a
// backslash; then the whole value is escaped once more as a desktop-file string,
// which doubles every backslash.
QString quotedExecArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A field code would be expanded by the launcher; a literal percent sign is doubled.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

#ifndef Q_OS_WIN
bool hasKeyValue(const QByteArray &line, const QByteArray &key, const QByteArray &value)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith(key))
        return false;
    const QByteArray rest = trimmed.mid(key.size()).trimmed();
    return rest.startsWith('=') && rest.mid(1).trimmed() == value;
}
#endif

#ifdef Q_OS_WIN
// On Windows the program starts with the session through the per-user Run key: a
// value named after the application whose data is the executable's path.
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");
constexpr int NoValue = -2;

QString runValueName()
{
    return QCoreApplication::applicationName();
}
#endif

} // namespace

QString AutoStart::entryPath()
{
    // The XDG base directory rules: $XDG_CONFIG_HOME when it holds an absolute
    // path, else ~/.config.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + EntryName;
}

bool AutoStart::isEnabled()
{
#ifdef Q_OS_WIN
    QSettings runKey(RunKey, QSettings::NativeFormat);
    const QVariant value = runKey.value(runValueName(), NoValue);
    return !(value.type() == QVariant::Int && value.toInt() == NoValue);
#else
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (hasKeyValue(line, "Hidden", "true") || hasKeyValue(line, "X-GNOME-Autostart-enabled", "false"))
            return false;
    }
    return true;
#endif
}

QByteArray AutoStart::entryContents(const QString &executablePath)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + ApplicationName + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + IconName + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + quotedExecArgument(executablePath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool AutoStart::setEnabled(bool enabled)
{
#ifdef Q_OS_WIN
    QSettings runKey(RunKey, QSettings::NativeFormat);
    if (enabled)
        runKey.setValue(runValueName(),
                        QCoreApplication::applicationFilePath().replace(QLatin1Char('/'), QLatin1Char('\\')));
    else
        runKey.remove(runValueName());
    runKey.sync();
    return runKey.status() == QSettings::NoError;
#else
    const QString path = entryPath();
    if (!enabled)
        return !QFile::exists(path) || QFile::remove(path);

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return PrivateFiles::write(path, entryContents(QCoreApplication::applicationFilePath()));
#endif
}
