/*
 * Writes owner-only files and opens the settings store over one. On Unix, write() fills a
 * temporary file and renames it over the target, while prepareSettingsFile() sets the permissions
 * before the caller gets the QSettings object. Elsewhere QSaveFile does the replacing and nothing
 * is prepared.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PrivateFiles {

#ifdef Q_OS_UNIX

namespace {

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // One call may take fewer bytes than offered, so the loop goes on with the rest.
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool write(const QString &path, const QByteArray &bytes)
{
    // mkstemp creates the file 0600 and fails rather than open another's file.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // The data is flushed before the rename, so that a system crash does not leave the final name
    // on an incomplete file.
    const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, bytes.constData(), bytes.size())
        && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // The temporary lies beside the target because rename() cannot cross file systems.
    if (!written || !closed || rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        unlink(temporary.constData());
        return false;
    }
    return true;
}

void prepareSettingsFile(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    chmod(folder.constData(), S_IRWXU);
    const QByteArray file = QFile::encodeName(path);
    // Without O_TRUNC existing settings survive, and O_NOFOLLOW refuses a symbolic link. The mode
    // given here applies only to a new file, hence the fchmod() below.
    const int fd = open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        fchmod(fd, S_IRUSR | S_IWUSR);
        close(fd);
    }
}

#else

bool write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void prepareSettingsFile(const QString &) { }

#endif

} // namespace PrivateFiles

std::unique_ptr<QSettings> openUserSettings()
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("Zonary"), QStringLiteral("zonary"));
    PrivateFiles::prepareSettingsFile(settings->fileName());
    return settings;
}
