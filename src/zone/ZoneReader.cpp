#include "ZoneFile.h"

#include <QObject>
#include <QRegularExpression>
#include <cstdio>
#include <ldns/ldns.h>
#include <memory>

namespace {

struct RdfFree
{
    void operator()(ldns_rdf *r) const { ldns_rdf_deep_free(r); }
};
struct ZoneFree
{
    void operator()(ldns_zone *z) const { ldns_zone_deep_free(z); }
};
struct FileClose
{
    void operator()(FILE *f) const { std::fclose(f); }
};

QString text(const ldns_rdf *rdf)
{
    char *s = ldns_rdf2str(rdf);
    const QString out = s ? QString::fromUtf8(s) : QString();
    free(s);
    return out;
}

QString withoutDot(QString name)
{
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.toLower();
}

// The TXT strings joined, without the length bytes.
QString txtValue(const ldns_rr *rr)
{
    QByteArray bytes;
    for (size_t i = 0; i < ldns_rr_rd_count(rr); ++i) {
        const ldns_rdf *rdf = ldns_rr_rdf(rr, i);
        const uint8_t *data = ldns_rdf_data(rdf);
        const size_t size = ldns_rdf_size(rdf);
        if (size > 0)
            bytes.append(reinterpret_cast<const char *>(data) + 1,
                         static_cast<int>(qMin<size_t>(data[0], size - 1)));
    }
    return QString::fromUtf8(bytes);
}

ZoneReadResult failure(const QString &error, int line = 0)
{
    ZoneReadResult r;
    r.error = error;
    r.errorLine = line;
    return r;
}

// The first line that is an $INCLUDE directive, or 0.
int includeLine(const QByteArray &text)
{
    static const QRegularExpression directive(QStringLiteral("^\\s*\\$include\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (directive.match(QString::fromLatin1(lines[i])).hasMatch())
            return i + 1;
    }
    return 0;
}

} // namespace

namespace ZoneFile {

ZoneReadResult read(const QString &zone, const QByteArray &input)
{
    if (input.size() > MaxBytes)
        return failure(QObject::tr("The file is larger than %1 KiB; a zone file that big is not read.")
                           .arg(MaxBytes / 1024));
    if (input.contains('\0'))
        return failure(QObject::tr("The file is not a zone file (it is not text)."));
    if (const int line = includeLine(input))
        return failure(QObject::tr("Line %1: $INCLUDE is refused; a zone file must not make the client read "
                                   "other files.")
                           .arg(line),
                       line);

    const QString zoneName = withoutDot(zone.trimmed());
    std::unique_ptr<ldns_rdf, RdfFree> origin(ldns_dname_new_frm_str((zoneName + '.').toUtf8().constData()));
    if (!origin)
        return failure(QObject::tr("The zone name %1 is not a domain name.").arg(zone));

    QByteArray buffer = input;
    if (buffer.isEmpty() || !buffer.endsWith('\n'))
        buffer.append('\n');
    std::unique_ptr<FILE, FileClose> fp(fmemopen(buffer.data(), static_cast<size_t>(buffer.size()), "r"));
    if (!fp)
        return failure(QObject::tr("The file could not be read."));
    ldns_zone *parsed = nullptr;
    int lineNr = 0; // the library counts the lines it has finished
    const ldns_status status
        = ldns_zone_new_frm_fp_l(&parsed, fp.get(), origin.get(), 600, LDNS_RR_CLASS_IN, &lineNr);
    std::unique_ptr<ldns_zone, ZoneFree> z(parsed);
    if (status != LDNS_STATUS_OK || !z)
        return failure(
            QObject::tr("Line %1: %2").arg(lineNr).arg(QString::fromUtf8(ldns_get_errorstr_by_id(status))),
            lineNr);

    ZoneReadResult result;
    QList<const ldns_rr *> rrs;
    if (const ldns_rr *soa = ldns_zone_soa(z.get()))
        rrs.append(soa);
    const ldns_rr_list *list = ldns_zone_rrs(z.get());
    const size_t count = list ? ldns_rr_list_rr_count(list) : 0;
    if (count > static_cast<size_t>(MaxRecords))
        return failure(QObject::tr("The file has more than %1 records.").arg(MaxRecords));
    for (size_t i = 0; i < count; ++i)
        rrs.append(ldns_rr_list_rr(list, i));
    if (rrs.isEmpty())
        return failure(QObject::tr("The file is not a zone file: it has no records."));

    const QString suffix = QLatin1Char('.') + zoneName;
    for (const ldns_rr *rr : qAsConst(rrs)) {
        const ldns_rdf *owner = ldns_rr_owner(rr);
        const QString ownerText = withoutDot(text(owner));
        QString host;
        if (ldns_dname_compare(owner, origin.get()) == 0)
            host = QStringLiteral("@");
        else if (ldns_dname_is_subdomain(owner, origin.get()) && ownerText.endsWith(suffix))
            host = ownerText.left(ownerText.size() - suffix.size());
        else
            return failure(QObject::tr("The name %1 is outside the zone %2.").arg(ownerText, zoneName));

        char *typeText = ldns_rr_type2str(ldns_rr_get_type(rr));
        const QString type = QString::fromUtf8(typeText ? typeText : "?");
        free(typeText);
        if (ldns_rr_get_class(rr) != LDNS_RR_CLASS_IN || !zoneSupportedTypes().contains(type)) {
            result.unsupported.append(host + QLatin1Char(' ') + type);
            continue;
        }
        ZoneEntry e;
        e.host = host;
        e.type = type;
        e.ttl = static_cast<int>(qMin<uint32_t>(ldns_rr_ttl(rr), 0x7fffffff));
        if (type == QLatin1String("TXT")) {
            e.value = txtValue(rr);
        } else if (type == QLatin1String("MX")) {
            e.mx = ldns_rdf2native_int16(ldns_rr_rdf(rr, 0));
            e.value = withoutDot(text(ldns_rr_rdf(rr, 1)));
        } else if (type == QLatin1String("CNAME") || type == QLatin1String("NS")) {
            e.value = withoutDot(text(ldns_rr_rdf(rr, 0)));
        } else {
            e.value = text(ldns_rr_rdf(rr, 0));
        }
        if (!result.entries.contains(e))
            result.entries.append(e);
    }
    result.ok = true;
    return result;
}

} // namespace ZoneFile
