#include "IdnNames.h"
#include "ZoneFile.h"

#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <cctype>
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

// The TTL a record gets from the library when it names none and no $TTL came
// before it; replaced by the SOA minimum afterwards, as BIND does.
constexpr uint32_t NoTtl = 0xffffffffu;
// The service's TTL for a file without $TTL, SOA and explicit TTLs.
constexpr int ServiceDefaultTtl = 600;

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

// The labels of a name, lower case, in the ASCII form the service holds: a label
// of UTF-8 text becomes its "xn--" form; other bytes that are not plain host
// characters are escaped as master files write them. `idnOk` turns false when a
// label is UTF-8 text that is no valid internationalised label, or not UTF-8.
QStringList labelsOf(const ldns_rdf *dname, bool *idnOk)
{
    QStringList labels;
    const uint8_t *data = ldns_rdf_data(dname);
    const size_t size = ldns_rdf_size(dname);
    size_t i = 0;
    while (i < size && data[i] != 0 && i + 1 + data[i] <= size) {
        const QByteArray raw(reinterpret_cast<const char *>(data) + i + 1, data[i]);
        i += 1 + data[i];
        bool high = false;
        QString label;
        for (const char c : raw) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x80) {
                high = true;
            } else if (std::isalnum(u) || c == '-' || c == '_' || c == '*') {
                label += QLatin1Char(static_cast<char>(std::tolower(u)));
            } else {
                label += QLatin1Char('\\') + QString::number(u).rightJustified(3, QLatin1Char('0'));
            }
        }
        if (high) {
            const QString unicode = QString::fromUtf8(raw);
            bool ok = unicode.toUtf8() == raw;
            const QString ascii = ok ? IdnNames::toAscii(unicode, &ok) : QString();
            if (ok && !ascii.contains(QLatin1Char('.'))) {
                label = ascii.toLower();
            } else {
                *idnOk = false;
                label = unicode;
            }
        }
        labels.append(label);
    }
    return labels;
}

bool endsWith(const QStringList &labels, const QStringList &suffix)
{
    if (labels.size() < suffix.size())
        return false;
    return std::equal(suffix.cbegin(), suffix.cend(), labels.cend() - suffix.size());
}

// A name for messages: absolute, the root as ".".
QString printed(const QStringList &labels)
{
    return labels.isEmpty() ? QStringLiteral(".") : labels.join(QLatin1Char('.')) + QLatin1Char('.');
}

// The number of strings of a TXT record, and their bytes joined.
QByteArray txtBytes(const ldns_rr *rr, int *strings)
{
    QByteArray bytes;
    *strings = 0;
    for (size_t i = 0; i < ldns_rr_rd_count(rr); ++i) {
        const ldns_rdf *rdf = ldns_rr_rdf(rr, i);
        const uint8_t *data = ldns_rdf_data(rdf);
        const size_t size = ldns_rdf_size(rdf);
        if (size > 0) {
            ++*strings;
            bytes.append(reinterpret_cast<const char *>(data) + 1,
                         static_cast<int>(qMin<size_t>(data[0], size - 1)));
        }
    }
    return bytes;
}

// The library's reasons, in the interface's language.
QString reason(ldns_status status)
{
    switch (status) {
    case LDNS_STATUS_SYNTAX_TYPE_ERR:
        return QObject::tr("记录类型无法识别");
    case LDNS_STATUS_SYNTAX_CLASS_ERR:
        return QObject::tr("类别无法识别");
    case LDNS_STATUS_SYNTAX_TTL_ERR:
    case LDNS_STATUS_SYNTAX_TTL:
        return QObject::tr("TTL 无法识别");
    case LDNS_STATUS_SYNTAX_DNAME_ERR:
    case LDNS_STATUS_DOMAINNAME_OVERFLOW:
    case LDNS_STATUS_DOMAINNAME_UNDERFLOW:
    case LDNS_STATUS_LABEL_OVERFLOW:
    case LDNS_STATUS_DDD_OVERFLOW:
        return QObject::tr("名称无效或过长");
    case LDNS_STATUS_INVALID_IP4:
        return QObject::tr("IPv4 地址无效");
    case LDNS_STATUS_INVALID_IP6:
        return QObject::tr("IPv6 地址无效");
    case LDNS_STATUS_INVALID_STR:
        return QObject::tr("文本无效（一段文本最多 255 字节）");
    case LDNS_STATUS_INVALID_INT:
        return QObject::tr("数字无效");
    case LDNS_STATUS_SYNTAX_BAD_ESCAPE:
        return QObject::tr("转义序列无效");
    case LDNS_STATUS_SYNTAX_MISSING_VALUE_ERR:
        return QObject::tr("缺少记录数据");
    case LDNS_STATUS_SYNTAX_ORIGIN:
        return QObject::tr("$ORIGIN 指令无效");
    case LDNS_STATUS_SYNTAX_RDATA_ERR:
        return QObject::tr("记录无法解析（检查名称、TTL、类别、类型和记录数据）");
    default:
        return QObject::tr("语法错误");
    }
}

ZoneReadResult failure(const QString &error, int line = 0)
{
    ZoneReadResult r;
    r.error = error;
    r.errorLine = line;
    return r;
}

// The first line that is the directive `name` ("include"), or 0.
int directiveLine(const QByteArray &text, const char *name)
{
    const QRegularExpression directive(QStringLiteral("^\\s*\\$%1\\b").arg(QLatin1String(name)),
                                       QRegularExpression::CaseInsensitiveOption);
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (directive.match(QString::fromLatin1(lines[i])).hasMatch())
            return i + 1;
    }
    return 0;
}

// The name of the first $ORIGIN directive that gives an absolute name, or empty.
QByteArray firstOrigin(const QByteArray &text)
{
    static const QRegularExpression directive(QStringLiteral("^\\s*\\$origin\\s+(\\S+\\.)\\s*(;.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray &line : text.split('\n')) {
        const QRegularExpressionMatch m = directive.match(QString::fromLatin1(line).trimmed());
        if (m.hasMatch())
            return m.captured(1).toLatin1();
    }
    return {};
}

// What one pass over the text finds before the library reads it: where each
// record or directive starts (a line with something on it outside a comment, not
// inside parentheses opened earlier), and the first line whose quoted text is
// still open at the line's end. The library would take such a text up to the line
// end, or read the next lines into it; a text in quotes never holds a raw line
// break, so the file is refused instead. Escapes (\" and the like), quotes inside
// comments and parentheses inside quotes are skipped as the zone file syntax says.
struct TextScan
{
    QVector<int> entryLines;
    // Where each line starts in the text (index 0 is line 1).
    QVector<int> lineStarts { 0 };
    int openQuoteLine = 0;
    // Bytes outside comments that are not blank space.
    int contentBytes = 0;

    // The first line of the record that ends on `line`.
    int entryStart(int line) const
    {
        const auto after = std::upper_bound(entryLines.cbegin(), entryLines.cend(), line);
        return after == entryLines.cbegin() ? line : *(after - 1);
    }
};

TextScan scan(const QByteArray &text)
{
    TextScan result;
    int line = 1;
    int depth = 0;
    int depthAtLineStart = 0;
    bool quoted = false;
    bool comment = false;
    bool lineHasContent = false;
    auto content = [&] {
        if (!lineHasContent && depthAtLineStart == 0)
            result.entryLines.append(line);
        lineHasContent = true;
    };
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (quoted) {
                result.openQuoteLine = line;
                return result;
            }
            ++line;
            result.lineStarts.append(i + 1);
            comment = false;
            lineHasContent = false;
            depthAtLineStart = depth;
            continue;
        }
        if (comment)
            continue;
        if (!std::isspace(static_cast<unsigned char>(c)))
            ++result.contentBytes;
        // An escaped line break is still a line break inside the quotes.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
            content();
            ++i;
            continue;
        }
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            content();
            quoted = true;
        } else if (c == ';') {
            comment = true;
        } else if (c == '(') {
            content();
            ++depth;
        } else if (c == ')') {
            content();
            depth = qMax(0, depth - 1);
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            content();
        }
    }
    if (quoted)
        result.openQuoteLine = line;
    return result;
}

bool isClass(const QByteArray &token)
{
    static const QRegularExpression re(QStringLiteral("^(IN|CH|CS|HS|CLASS[0-9]+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(token)).hasMatch();
}

bool isTtl(const QByteArray &token)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+([smhdw]([0-9]+[smhdw])*)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(token)).hasMatch();
}

// Master files allow the class before the TTL ("www IN 3600 A ..."); the library
// reads only the TTL first. Such a record's two words are swapped in place, which
// keeps every byte's line.
void putTtlFirst(QByteArray &text, const TextScan &layout)
{
    auto plain = [](char c) {
        return c != '\n' && c != ';' && c != '(' && c != ')' && c != '"'
            && !std::isspace(static_cast<unsigned char>(c));
    };
    for (const int line : layout.entryLines) {
        int i = layout.lineStarts.value(line - 1, -1);
        if (i < 0 || i >= text.size() || text[i] == '$')
            continue;
        // The owner, when the line does not start with blank space.
        while (i < text.size() && plain(text[i]))
            i += text[i] == '\\' ? 2 : 1;
        auto token = [&](int *from) {
            while (*from < text.size() && (text[*from] == ' ' || text[*from] == '\t'))
                ++*from;
            const int start = *from;
            while (*from < text.size() && plain(text[*from]) && text[*from] != '\\')
                ++*from;
            return start;
        };
        int end1 = i;
        const int start1 = token(&end1);
        int end2 = end1;
        const int start2 = token(&end2);
        if (end1 == start1 || end2 == start2)
            continue;
        const QByteArray first = text.mid(start1, end1 - start1);
        const QByteArray second = text.mid(start2, end2 - start2);
        if (!isClass(first) || !isTtl(second))
            continue;
        const QByteArray gap = text.mid(end1, start2 - end1);
        text.replace(start1, end2 - start1, second + gap + first);
    }
}

} // namespace

QString ZoneFile::printedName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("."))
        return QStringLiteral(".");
    return name.endsWith(QLatin1Char('.')) ? name : name + QLatin1Char('.');
}

namespace ZoneFile {

ZoneReadResult read(const QString &zone, const QByteArray &input, const ZoneReadOptions &options)
{
    if (input.size() > MaxFileBytes)
        return failure(QObject::tr("文件超过 %1 MiB，无法导入。").arg(MaxFileBytes / (1024 * 1024)));
    if (input.contains('\0'))
        return failure(QObject::tr("这不是区域文件（不是文本）。"));

    QByteArray buffer = input;
    // A byte-order mark is no part of the first name.
    if (buffer.startsWith("\xef\xbb\xbf"))
        buffer.remove(0, 3);
    if (const int line = directiveLine(buffer, "include"))
        return failure(
            QObject::tr("第 %1 行：不接受 $INCLUDE 指令，区域文件不能让客户端读取其他文件。").arg(line),
            line);
    if (const int line = directiveLine(buffer, "generate"))
        return failure(QObject::tr("第 %1 行：不支持 $GENERATE 指令。请先把它展开为逐条记录（例如用 "
                                   "named-compilezone -D），再导入。")
                           .arg(line),
                       line);

    bool zoneOk = true;
    const QString zoneName = IdnNames::toAscii(withoutDot(zone.trimmed()), &zoneOk).toLower();
    std::unique_ptr<ldns_rdf, RdfFree> origin(
        zoneOk ? ldns_dname_new_frm_str((zoneName + '.').toUtf8().constData()) : nullptr);
    if (!origin || zoneName.isEmpty())
        return failure(QObject::tr("区域名 %1 不是有效的域名。").arg(zone));
    bool unused = true;
    const QStringList zoneLabels = labelsOf(origin.get(), &unused);

    if (buffer.isEmpty() || !buffer.endsWith('\n'))
        buffer.append('\n');
    const TextScan layout = scan(buffer);
    if (layout.openQuoteLine)
        return failure(
            QObject::tr("第 %1 行：引号中的文本在行尾没有结束。引号中的文本不能跨行（在本行结束它，"
                        "再在括号内的下一行开始新的引号文本）。")
                .arg(layout.openQuoteLine),
            layout.openQuoteLine);
    if (layout.contentBytes > MaxBytes)
        return failure(QObject::tr("文件中的记录超过 %1 KiB（注释不计），无法导入。").arg(MaxBytes / 1024));
    putTtlFirst(buffer, layout);

    std::unique_ptr<FILE, FileClose> fp(fmemopen(buffer.data(), static_cast<size_t>(buffer.size()), "r"));
    if (!fp)
        return failure(QObject::tr("无法读取文件。"));
    // Record by record, as the library's own zone reader does, but keeping every
    // record in our hands (so that an error frees them all) and never following
    // $INCLUDE, which the library only reports at this level.
    struct RrFree
    {
        void operator()(ldns_rr *rr) const { ldns_rr_free(rr); }
    };
    std::vector<std::unique_ptr<ldns_rr, RrFree>> records;
    QVector<int> recordLines;
    ldns_rdf *currentOrigin = ldns_rdf_clone(origin.get());
    ldns_rdf *previousOwner = nullptr;
    uint32_t defaultTtl = NoTtl;
    int lineNr = 0; // the library counts the lines it has finished
    ldns_status status = LDNS_STATUS_OK;
    // Records of any type; the managed ones are counted against MaxRecords below.
    const size_t mostRecords = 10 * static_cast<size_t>(MaxRecords);
    bool tooMany = false;
    while (!std::feof(fp.get())) {
        ldns_rr *rr = nullptr;
        status = ldns_rr_new_frm_fp_l(&rr, fp.get(), &defaultTtl, &currentOrigin, &previousOwner, &lineNr);
        if (status == LDNS_STATUS_OK) {
            records.emplace_back(rr);
            recordLines.append(layout.entryStart(lineNr));
            if (records.size() > mostRecords) {
                tooMany = true;
                break;
            }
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
        return failure(
            QObject::tr("第 %1 行：不接受 $INCLUDE 指令，区域文件不能让客户端读取其他文件。").arg(lineNr),
            lineNr);
    if (status != LDNS_STATUS_OK) {
        // The library counts the lines of the whole record before it parses it, so
        // an error is given at the record's first line, with its extent.
        const QString why = reason(status);
        const int first = layout.entryStart(lineNr);
        if (first < lineNr)
            return failure(
                QObject::tr("第 %1 行（第 %1 至 %2 行的记录）：%3").arg(first).arg(lineNr).arg(why), first);
        return failure(QObject::tr("第 %1 行：%2").arg(lineNr).arg(why), lineNr);
    }
    if (tooMany)
        return failure(QObject::tr("文件中的记录超过 %1 条，无法导入。").arg(MaxRecords));
    if (records.empty())
        return failure(QObject::tr("这不是区域文件：其中没有记录。"));

    // Without $TTL, a record without a TTL gets the SOA's minimum, as BIND gives it.
    int fallbackTtl = ServiceDefaultTtl;
    for (const auto &rr : records) {
        if (ldns_rr_get_type(rr.get()) == LDNS_RR_TYPE_SOA && ldns_rr_rd_count(rr.get()) == 7) {
            fallbackTtl = static_cast<int>(
                qMin<uint32_t>(ldns_rdf2native_int32(ldns_rr_rdf(rr.get(), 6)), 0x7fffffff));
            break;
        }
    }

    // The file's own origin, for moving its names onto the chosen zone.
    QStringList fileOrigin;
    if (options.rebase) {
        for (const auto &rr : records) {
            if (ldns_rr_get_type(rr.get()) == LDNS_RR_TYPE_SOA) {
                fileOrigin = labelsOf(ldns_rr_owner(rr.get()), &unused);
                break;
            }
        }
        if (fileOrigin.isEmpty()) {
            const QByteArray named = firstOrigin(buffer);
            std::unique_ptr<ldns_rdf, RdfFree> dname(
                named.isEmpty() ? nullptr : ldns_dname_new_frm_str(named.constData()));
            if (dname)
                fileOrigin = labelsOf(dname.get(), &unused);
        }
        if (fileOrigin == zoneLabels)
            fileOrigin.clear();
    }
    auto nameOf = [&](const ldns_rdf *dname, bool *idnOk) {
        QStringList labels = labelsOf(dname, idnOk);
        if (!fileOrigin.isEmpty() && endsWith(labels, fileOrigin)) {
            labels = labels.mid(0, labels.size() - fileOrigin.size());
            labels += zoneLabels;
        }
        return labels;
    };

    ZoneReadResult result;
    if (!fileOrigin.isEmpty())
        result.rebasedFrom = printed(fileOrigin);
    int managed = 0;
    QSet<QString> seen;
    for (size_t k = 0; k < records.size(); ++k) {
        const ldns_rr *rr = records[k].get();
        const int line = recordLines.value(static_cast<int>(k));
        bool idnOk = true;
        const QStringList owner = nameOf(ldns_rr_owner(rr), &idnOk);
        if (!endsWith(owner, zoneLabels)) {
            result.skipped.append({ line,
                                    QObject::tr("第 %1 行：%2 不在区域 %3 内，已跳过。")
                                        .arg(line)
                                        .arg(printed(owner), printed(zoneLabels)) });
            continue;
        }
        const QStringList relative = owner.mid(0, owner.size() - zoneLabels.size());
        const QString host = relative.isEmpty() ? QStringLiteral("@") : relative.join(QLatin1Char('.'));
        if (!idnOk) {
            result.skipped.append(
                { line,
                  QObject::tr("第 %1 行：%2 不是有效的国际化域名，已跳过。").arg(line).arg(printed(owner)) });
            continue;
        }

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
        const uint32_t ttl = ldns_rr_ttl(rr);
        e.ttl = ttl == NoTtl ? fallbackTtl : static_cast<int>(qMin<uint32_t>(ttl, 0x7fffffff));
        if (type == QLatin1String("TXT")) {
            int strings = 0;
            const QByteArray bytes = txtBytes(rr, &strings);
            // The service holds one string of at most 255 bytes per record; joining
            // the strings would change the data (a DKIM key split in two is read
            // as two strings by nobody, but the strings of other records are).
            if (strings != 1) {
                result.skipped.append(
                    { line,
                      QObject::tr("第 %1 行：%2 的 TXT 记录由 %3 段文本组成。服务的 TXT 记录只保存一段"
                                  "（最多 255 字节）文本，合并会改变记录，因此无法原样导入，已跳过。")
                          .arg(line)
                          .arg(printed(owner))
                          .arg(strings) });
                continue;
            }
            e.value = QString::fromUtf8(bytes);
            // The service holds text: other bytes would come back changed.
            if (e.value.toUtf8() != bytes) {
                result.skipped.append(
                    { line,
                      QObject::tr(
                          "第 %1 行：%2 的 TXT 记录含有不是 UTF-8 文本的字节，服务无法原样保存，已跳过。")
                          .arg(line)
                          .arg(printed(owner)) });
                continue;
            }
        } else if (type == QLatin1String("MX") || type == QLatin1String("CNAME")
                   || type == QLatin1String("NS")) {
            const bool mx = type == QLatin1String("MX");
            if (mx)
                e.mx = ldns_rdf2native_int16(ldns_rr_rdf(rr, 0));
            const QStringList target = nameOf(ldns_rr_rdf(rr, mx ? 1 : 0), &idnOk);
            if (!idnOk) {
                result.skipped.append({ line,
                                        QObject::tr("第 %1 行：%2 不是有效的国际化域名，已跳过。")
                                            .arg(line)
                                            .arg(printed(target)) });
                continue;
            }
            e.value = target.isEmpty() ? QStringLiteral(".") : target.join(QLatin1Char('.'));
        } else {
            e.value = text(ldns_rr_rdf(rr, 0));
        }
        const QString key
            = QStringList { e.host, e.type, e.value, QString::number(e.ttl), QString::number(e.mx) }.join(
                QLatin1Char('\x1f'));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (++managed > MaxRecords)
            return failure(QObject::tr("文件中的记录超过 %1 条，无法导入。").arg(MaxRecords));
        result.entries.append(e);
    }
    result.ok = true;
    return result;
}

} // namespace ZoneFile
