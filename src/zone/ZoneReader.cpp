#include "ZoneFile.h"

#include <QObject>
#include <QRegularExpression>
#include <cstdio>
#include <ldns/ldns.h>
#include <memory>
#include <vector>

namespace {

struct RdfFree
{
    void operator()(ldns_rdf *r) const { ldns_rdf_deep_free(r); }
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
    // Record by record, as the library's own zone reader does, but keeping every
    // record in our hands (so that an error frees them all) and never following
    // $INCLUDE, which the library only reports at this level.
    struct RrFree
    {
        void operator()(ldns_rr *rr) const { ldns_rr_free(rr); }
    };
    std::vector<std::unique_ptr<ldns_rr, RrFree>> records;
    ldns_rdf *currentOrigin = ldns_rdf_clone(origin.get());
    ldns_rdf *previousOwner = nullptr;
    uint32_t defaultTtl = 600;
    int lineNr = 0; // the library counts the lines it has finished
    ldns_status status = LDNS_STATUS_OK;
    while (!std::feof(fp.get())) {
        ldns_rr *rr = nullptr;
        status = ldns_rr_new_frm_fp_l(&rr, fp.get(), &defaultTtl, &currentOrigin, &previousOwner, &lineNr);
        if (status == LDNS_STATUS_OK) {
            records.emplace_back(rr);
            if (records.size() > static_cast<size_t>(MaxRecords))
                break;
        } else if (status != LDNS_STATUS_SYNTAX_EMPTY && status != LDNS_STATUS_SYNTAX_TTL
                   && status != LDNS_STATUS_SYNTAX_ORIGIN) {
            ldns_rr_free(rr);
            break;
        }
        status = LDNS_STATUS_OK;
    }
    std::unique_ptr<ldns_rdf, RdfFree> originOwner(currentOrigin);
    std::unique_ptr<ldns_rdf, RdfFree> previousOwnerOwner(previousOwner);
    if (status == LDNS_STATUS_SYNTAX_INCLUDE)
        return failure(QObject::tr("Line %1: $INCLUDE is refused; a zone file must not make the client read "
                                   "other files.")
                           .arg(lineNr),
                       lineNr);
    if (status != LDNS_STATUS_OK)
        return failure(
            QObject::tr("Line %1: %2").arg(lineNr).arg(QString::fromUtf8(ldns_get_errorstr_by_id(status))),
            lineNr);
    if (records.size() > static_cast<size_t>(MaxRecords))
        return failure(QObject::tr("The file has more than %1 records.").arg(MaxRecords));
    if (records.empty())
        return failure(QObject::tr("The file is not a zone file: it has no records."));

    ZoneReadResult result;
    QList<const ldns_rr *> rrs;
    for (const auto &rr : records)
        rrs.append(rr.get());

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
