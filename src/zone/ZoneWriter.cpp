/*
 * Turns a zone's records into the text of a DNS master file. The write function puts out header
 * comments, the $ORIGIN and $TTL directives, an optional SOA and name-server block, and then the
 * records, with those a plain zone file can't carry kept back as trailing comments. Each record
 * passes through lineOf, which takes its data from dataOf, and names and values go byte by byte
 * through appendEscaped.
 */
#include "IdnNames.h"
#include "ZoneFile.h"

namespace {

// Escapes one byte of a name or a quoted string the way master files read it back.
void appendEscaped(QByteArray &out, char c, bool inQuotes)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character below.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
        out += '\\';
        // The escape is read back as exactly three decimal digits, so a tab (9) becomes \009.
        out += QByteArray::number(u).rightJustified(3, '0');
    } else if (c == '"' || c == '\\'
               || (!inQuotes && (c == ';' || c == '(' || c == ')' || c == ' ' || c == '$' || c == '@'))) {
        out += '\\';
        out += c;
    } else {
        out += c;
    }
}

QByteArray ownerName(const QString &host)
{
    // Both spellings mean the zone itself. The loop below would turn the sign into \@, an ordinary
    // label.
    if (host.isEmpty() || host == QLatin1String("@"))
        return "@";
    QByteArray out;
    for (const char c : host.toUtf8())
        appendEscaped(out, c, false);
    return out;
}

QByteArray absoluteName(const QString &name)
{
    QByteArray out;
    for (const char c : name.toUtf8())
        appendEscaped(out, c, false);
    // Without the final dot a reader appends $ORIGIN: mail.example.com would become
    // mail.example.com.example.com.
    if (!out.endsWith('.'))
        out += '.';
    return out;
}

QByteArray dataOf(const ZoneEntry &e)
{
    if (e.type == QLatin1String("TXT"))
        return ZoneFile::txtData(e.value);
    if (e.type == QLatin1String("MX"))
        return QByteArray::number(e.mx) + ' ' + absoluteName(e.value);
    if (e.type == QLatin1String("CNAME") || e.type == QLatin1String("NS"))
        return absoluteName(e.value);
    QByteArray out;
    for (const char c : e.value.toUtf8())
        appendEscaped(out, c, false);
    return out;
}

QByteArray lineOf(const ZoneEntry &e)
{
    return ownerName(e.host) + '\t' + QByteArray::number(e.ttl) + "\tIN\t" + e.type.toUtf8() + '\t'
        + dataOf(e);
}

// A line name from the service on one comment line.
QByteArray commentText(const QString &text)
{
    QString flat = text;
    for (QChar &c : flat) {
        // A line break here would end the comment, and the rest of the text would be read as a
        // record.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return flat.toUtf8();
}

} // namespace

const QStringList &zoneSupportedTypes()
{
    static const QStringList types { QStringLiteral("A"),  QStringLiteral("AAAA"), QStringLiteral("CNAME"),
                                     QStringLiteral("MX"), QStringLiteral("NS"),   QStringLiteral("TXT") };
    return types;
}

namespace ZoneFile {

QByteArray txtData(const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    int start = 0;
    // The body runs once even for an empty value, which gives "" rather than no data at all.
    do {
        // A character string holds at most 255 bytes, counted before escaping: 300 ASCII bytes
        // become strings of 255 and 45.
        int end = qMin(start + 255, bytes.size());
        // Never split inside a UTF-8 sequence.
        while (end < bytes.size() && end > start && (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += ' ';
        out += '"';
        for (int i = start; i < end; ++i)
            appendEscaped(out, bytes[i], true);
        out += '"';
        start = end;
    } while (start < bytes.size());
    return out;
}

QByteArray write(const QString &zone, const QList<ZoneExportRecord> &records, int defaultTtl,
                 const ZoneApex *apex, int *written)
{
    QByteArray out;
    int count = 0;
    out += "; Zone " + commentText(IdnNames::describe(zone)) + ", written by Zonary.\n";
    out += "; Records on other lines than the default one, and paused records, are comments.\n";
    out += "$ORIGIN " + absoluteName(zone) + '\n';
    out += "$TTL " + QByteArray::number(defaultTtl) + "\n\n";
    // The SOA needs a primary name server, taken from the front of this list, so an empty list
    // leaves out the whole block.
    if (apex && !apex->nameServers.isEmpty()) {
        out += "; The SOA and the name servers the service answers with.\n";
        const QString mailbox
            = apex->hostmaster.isEmpty() ? QStringLiteral("hostmaster.") + zone : apex->hostmaster;
        out += "@\t" + QByteArray::number(defaultTtl) + "\tIN\tSOA\t"
            + absoluteName(apex->nameServers.first()) + ' ' + absoluteName(mailbox) + " ( "
            + QByteArray::number(apex->serial) + ' ' + QByteArray::number(apex->refresh) + ' '
            + QByteArray::number(apex->retry) + ' ' + QByteArray::number(apex->expire) + ' '
            + QByteArray::number(apex->minimum) + " )\n";
        ++count;
        for (const QString &ns : apex->nameServers) {
            const ZoneEntry e { QStringLiteral("@"), QStringLiteral("NS"), ns, defaultTtl, 0 };
            // An NS record counts as listed only if the loop further down writes it live; a paused
            // one ends up as a comment.
            bool listed = false;
            for (const ZoneExportRecord &r : records)
                listed = listed
                    || (r.viewID == 0 && !r.paused && r.entry.type == e.type
                        && (r.entry.host == e.host || r.entry.host.isEmpty())
                        && r.entry.value.compare(ns, Qt::CaseInsensitive) == 0);
            if (!listed) {
                out += lineOf(e) + '\n';
                ++count;
            }
        }
        out += '\n';
    }
    // Collected apart so that they follow all live records; they don't add to count.
    QByteArray comments;
    for (const ZoneExportRecord &r : records) {
        const QByteArray line = lineOf(r.entry);
        if (r.viewID == 0 && !r.paused) {
            out += line + '\n';
            ++count;
            continue;
        }
        QByteArray why;
        if (r.paused)
            why += "paused";
        if (r.viewID != 0) {
            if (!why.isEmpty())
                why += ", ";
            why += "line " + commentText(r.viewName) + " (" + QByteArray::number(r.viewID) + ")";
        }
        comments += "; " + why + ": " + line + '\n';
    }
    if (!comments.isEmpty())
        out += "\n; Not expressible in a zone file:\n" + comments;
    if (written)
        *written = count;
    return out;
}

} // namespace ZoneFile
