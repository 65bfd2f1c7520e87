#include "JournalLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <atomic>
#include <zlib.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A record's frame: its length and checksum (little-endian), then its bytes.
constexpr int headerSize = 8;
// Longer than any entry the client writes: a length past it is damage.
constexpr quint32 longestRecord = 64 * 1024 * 1024;

quint32 checksum(const char *bytes, int size)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes), uInt(size)));
}

QString namePrefix(const QString &dbPath)
{
    return QFileInfo(dbPath).fileName() + QStringLiteral("-log-");
}

} // namespace

JournalLog::~JournalLog()
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#endif
}

QByteArray JournalLog::frame(const QByteArray &record)
{
    QByteArray bytes(headerSize, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(record.size()), bytes.data());
    qToLittleEndian<quint32>(checksum(record.constData(), record.size()), bytes.data() + 4);
    return bytes + record;
}

QList<QByteArray> JournalLog::records(const QByteArray &bytes)
{
    QList<QByteArray> found;
    int at = 0;
    while (bytes.size() - at >= headerSize) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint32 sum = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (size > longestRecord || quint32(bytes.size() - at - headerSize) < size)
            break;
        const char *record = bytes.constData() + at + headerSize;
        if (checksum(record, int(size)) != sum)
            break;
        found.append(QByteArray(record, int(size)));
        at += headerSize + int(size);
    }
    return found;
}

#ifdef Q_OS_UNIX

bool JournalLog::create(const QString &dbPath)
{
    remove();
    const QFileInfo db(dbPath);
    // Made under a name the leftovers are not looked for by, and given its
    // real name once locked: no other client takes it for a leftover.
    // Unique among running clients (the process ID) and within this one (the
    // count): a name taken already would be replaced by the rename below.
    static std::atomic<int> logsMade { 0 };
    const QString stamp = QStringLiteral("%1-%2-%3")
                              .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
                              .arg(QCoreApplication::applicationPid())
                              .arg(++logsMade);
    const QString making
        = db.absolutePath() + QLatin1Char('/') + db.fileName() + QStringLiteral(".new-") + stamp;
    const QString final = db.absolutePath() + QLatin1Char('/') + namePrefix(dbPath) + stamp;
    const int file = ::open(QFile::encodeName(making).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0
        || ::rename(QFile::encodeName(making).constData(), QFile::encodeName(final).constData()) != 0) {
        ::unlink(QFile::encodeName(making).constData());
        ::close(file);
        return false;
    }
    fd = file;
    filePath = final;
    return true;
}

bool JournalLog::append(const QByteArray &record)
{
    if (fd < 0)
        return false;
    const QByteArray bytes = frame(record);
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A part written stays as a damaged tail that ends the records
            // read back; the next record must not follow it.
            clear();
            return false;
        }
        written += n;
    }
    return true;
}

bool JournalLog::clear()
{
    return fd >= 0 && ::ftruncate(fd, 0) == 0;
}

void JournalLog::remove()
{
    if (fd < 0)
        return;
    ::unlink(QFile::encodeName(filePath).constData());
    ::close(fd);
    fd = -1;
    filePath.clear();
}

void JournalLog::release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    filePath.clear();
}

void JournalLog::takeLeftovers(const QString &dbPath,
                               const std::function<bool(const QList<QByteArray> &)> &take)
{
    const QFileInfo db(dbPath);
    QDir folder = db.absoluteDir();
    const QStringList names
        = folder.entryList({ namePrefix(dbPath) + QLatin1Char('*') }, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int file = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (file < 0)
            continue;
        struct stat info;
        // Held by a running client; or taken by another client since it was
        // listed (deleted, or no plain file of this user).
        if (::flock(file, LOCK_EX | LOCK_NB) != 0 || ::fstat(file, &info) != 0 || info.st_nlink == 0
            || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
            ::close(file);
            continue;
        }
        QFile reader;
        QByteArray bytes;
        if (reader.open(file, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = reader.readAll();
        if (take(records(bytes)))
            ::unlink(path.constData());
        ::close(file);
    }
}

#else

bool JournalLog::create(const QString &)
{
    return false;
}

bool JournalLog::append(const QByteArray &)
{
    return false;
}

bool JournalLog::clear()
{
    return false;
}

void JournalLog::remove() { }

void JournalLog::release() { }

void JournalLog::takeLeftovers(const QString &, const std::function<bool(const QList<QByteArray> &)> &) { }

#endif
