// Feeds arbitrary bytes to the zone-file reader, as read for example.com and as a
// file for another origin moved onto it. Whatever it accepts must hold what the
// client can send (managed types, at most MaxRecords), and the records with plain
// host names must come back unchanged from a file the writer makes of them.
#include "ZoneFile.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

namespace {

bool plainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^(@|[a-z0-9_*-]+(\\.[a-z0-9_-]+)*)$"));
    return re.match(name).hasMatch();
}

void check(const ZoneReadResult &read)
{
    if (!read.ok) {
        if (read.error.isEmpty() || !read.entries.isEmpty())
            std::abort();
        return;
    }
    if (read.entries.size() > ZoneFile::MaxRecords)
        std::abort();
    QList<ZoneExportRecord> plain;
    for (const ZoneEntry &e : read.entries) {
        if (!zoneSupportedTypes().contains(e.type) || e.host.isEmpty())
            std::abort();
        const bool nameData = e.type == QLatin1String("CNAME") || e.type == QLatin1String("NS")
            || e.type == QLatin1String("MX");
        if (plainName(e.host) && (!nameData || plainName(e.value)))
            plain.append(ZoneExportRecord { e, 0, QString(), false });
    }
    if (plain.isEmpty())
        return;
    const ZoneReadResult again
        = ZoneFile::read(QStringLiteral("example.com"), ZoneFile::write("example.com", plain));
    if (!again.ok || again.entries.size() != plain.size())
        std::abort();
    for (int i = 0; i < plain.size(); ++i) {
        if (!(again.entries[i] == plain[i].entry))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    check(ZoneFile::read(QStringLiteral("example.com"), input));
    ZoneReadOptions rebase;
    rebase.rebase = true;
    check(ZoneFile::read(QStringLiteral("example.com"), input, rebase));
    return 0;
}
