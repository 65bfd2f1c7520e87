/*
 * Puts DNS questions to a server through ldns and turns the records into text that can be
 * compared. resolveServers() makes addresses out of list entries, askAll() sends the questions to
 * one of them, and expectedText() gives the text that a stored value should produce. The last two
 * both print through rdataText(), which is what makes equal records give equal strings, so a
 * change of format belongs there. Failures travel in the problem field of a server or an answer.
 */
#include "DnsAsk.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <ldns/ldns.h>
#include <memory>
#include <openssl/crypto.h>

namespace {
constexpr int TxtChunk = 255;

// The overload is chosen by the pointer's type. Lists and packets are freed together with their
// records, so a record taken out of one is only borrowed and must not be wrapped in Owned again.
struct LdnsFree
{
    void operator()(ldns_resolver *resolver) const { ldns_resolver_deep_free(resolver); }
    void operator()(ldns_rdf *rdf) const { ldns_rdf_deep_free(rdf); }
    void operator()(ldns_pkt *packet) const { ldns_pkt_free(packet); }
    void operator()(ldns_rr *rr) const { ldns_rr_free(rr); }
    void operator()(ldns_rr_list *list) const { ldns_rr_list_deep_free(list); }
};
template <typename T> using Owned = std::unique_ptr<T, LdnsFree>;

// ldns allocates the printed text with malloc, so it is released with free() once copied. A failed
// print gives an empty string.
QString rdfText(const ldns_rdf *rdf)
{
    char *printed = ldns_rdf2str(rdf);
    QString text = printed ? QString::fromUtf8(printed) : QString();
    free(printed);
    return text;
}

// The record data of rr in text, as askAll() and expectedText() both give it.
QString rdataText(const ldns_rr *rr)
{
    QStringList fields;
    for (size_t i = 0; i < ldns_rr_rd_count(rr); ++i)
        fields.append(rdfText(ldns_rr_rdf(rr, i)));
    QString text = fields.join(QLatin1Char(' '));
    // Letter case carries no meaning in names and addresses, but it does in TXT data, which is
    // left as it is.
    if (ldns_rr_get_type(rr) != LDNS_RR_TYPE_TXT)
        text = text.toLower();
    // Both sides of a comparison are cut in the same way, so a long value still matches its own
    // record.
    if (text.size() > DnsAsk::MaxText)
        text = text.left(DnsAsk::MaxText) + QStringLiteral("…");
    return text;
}

// Anything that is not IPv6 is tried as IPv4. Text that is no address, including empty text, gives
// a null pointer, which askAll() turns into a problem.
Owned<ldns_rdf> addressRdf(const QString &address)
{
    const QHostAddress parsed(address);
    const bool v6 = parsed.protocol() == QAbstractSocket::IPv6Protocol;
    return Owned<ldns_rdf>(
        ldns_rdf_new_frm_str(v6 ? LDNS_RDF_TYPE_AAAA : LDNS_RDF_TYPE_A, address.toLatin1().constData()));
}

// Writes one TXT string in zone file notation: quotes and backslashes get a backslash, and bytes
// outside printable ASCII become three decimal digits, so byte 10 is written \010 and byte 228 is
// written \228.
QString quotedTxt(const QByteArray &bytes)
{
    QString out = QStringLiteral("\"");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += QLatin1Char('\\');
            out += QLatin1Char(c);
        } else if (byte < 0x20 || byte >= 0x7f) {
            out += QStringLiteral("\\%1").arg(byte, 3, 10, QLatin1Char('0'));
        } else {
            out += QLatin1Char(c);
        }
    }
    return out + QLatin1Char('"');
}

QString absolute(const QString &name)
{
    return name.endsWith(QLatin1Char('.')) ? name : name + QLatin1Char('.');
}

// "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
bool splitHostPort(const QString &entry, QString *host, quint16 *port)
{
    *port = 53;
    QString portText;
    // In "[::1]:5300" the bracket closes at index 4, so the host is "::1" and the port text is
    // "5300". Without brackets, exactly one colon separates a port; with more, the whole entry is
    // taken as an IPv6 address.
    if (entry.startsWith(QLatin1Char('['))) {
        const int close = entry.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        *host = entry.mid(1, close - 1);
        const QString rest = entry.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            portText = rest.mid(1);
        else if (!rest.isEmpty())
            return false;
    } else if (entry.count(QLatin1Char(':')) == 1) {
        *host = entry.section(QLatin1Char(':'), 0, 0);
        portText = entry.section(QLatin1Char(':'), 1);
    } else {
        *host = entry;
    }
    // An empty port text, as in "host:", keeps port 53.
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint value = portText.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return false;
        *port = static_cast<quint16>(value);
    }
    return !host->isEmpty();
}
} // namespace

namespace DnsAsk {

QList<Answer> askAll(const Server &server, const QList<Question> &questions, int timeoutMs)
{
    QList<Answer> answers;
    Owned<ldns_resolver> resolver(ldns_resolver_new());
    Owned<ldns_rdf> address = addressRdf(server.address);
    // Even with nobody to ask there is one answer per question, because callers find an answer by
    // its question's index.
    if (!resolver || !address) {
        Answer none;
        none.problem = server.problem.isEmpty() ? QStringLiteral("地址无效") : server.problem;
        for (int i = 0; i < questions.size(); ++i)
            answers.append(none);
        return answers;
    }
    ldns_resolver_push_nameserver(resolver.get(), address.get());
    ldns_resolver_set_port(resolver.get(), server.port);
    // Recursion is not requested, since the server's own data is what matters.
    ldns_resolver_set_recursive(resolver.get(), false);
    ldns_resolver_set_retry(resolver.get(), 1);
    // The limit is split into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
    ldns_resolver_set_timeout(resolver.get(), timeval { timeoutMs / 1000, (timeoutMs % 1000) * 1000 });
    ldns_resolver_set_fallback(resolver.get(), true); // TCP when the UDP reply is truncated
    ldns_resolver_set_random(resolver.get(), false);

    for (const Question &question : questions) {
        if (!answers.isEmpty() && !answers.last().replied) {
            answers.append(answers.last());
            continue;
        }
        Answer answer;
        const ldns_rr_type type = ldns_get_rr_type_by_name(question.type.toLatin1().constData());
        Owned<ldns_rdf> owner(ldns_dname_new_frm_str(absolute(question.name).toUtf8().constData()));
        ldns_pkt *raw = nullptr;
        const ldns_status status = owner && type != 0
            ? ldns_resolver_send(&raw, resolver.get(), owner.get(), type, LDNS_RR_CLASS_IN, 0)
            : LDNS_STATUS_ERR;
        // Takes ownership before the status is looked at, so that a packet is freed on the failure
        // path too.
        Owned<ldns_pkt> reply(raw);
        if (status != LDNS_STATUS_OK || !reply) {
            answer.problem = QString::fromUtf8(ldns_get_errorstr_by_id(status));
            answers.append(answer);
            continue;
        }
        // Any reply counts, whatever its code: NXDOMAIN is an answer, not silence.
        answer.replied = true;
        char *rcode = ldns_pkt_rcode2str(ldns_pkt_get_rcode(reply.get()));
        answer.rcode = rcode ? QString::fromLatin1(rcode) : QString();
        free(rcode);
        // A delegation's NS records come in the authority section of a referral.
        for (const ldns_rr_list *records :
             { ldns_pkt_answer(reply.get()), ldns_pkt_authority(reply.get()) }) {
            // The second pass, over the authority section, happens only for NS questions that
            // found nothing in the answer section.
            if (!answer.records.isEmpty()
                || (records != ldns_pkt_answer(reply.get()) && type != LDNS_RR_TYPE_NS))
                break;
            for (size_t i = 0; i < ldns_rr_list_rr_count(records) && answer.records.size() < MaxRecords;
                 ++i) {
                const ldns_rr *rr = ldns_rr_list_rr(records, i);
                // A reply can also hold records of other types or names, such as the target of a
                // CNAME; these are passed over.
                if (ldns_rr_get_type(rr) == type && ldns_dname_compare(ldns_rr_owner(rr), owner.get()) == 0)
                    answer.records.append(rdataText(rr));
            }
        }
        // Servers may send a set in varying order; sorted, the same set reads the same each time.
        answer.records.sort();
        answers.append(answer);
    }
    return answers;
}

void releaseThreadState()
{
    OPENSSL_thread_stop();
}

QStringList splitServerList(const QString &list)
{
    return list.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
}

QList<Server> resolveServers(const QStringList &entries)
{
    QList<Server> servers;
    ldns_resolver *raw = nullptr;
    Owned<ldns_resolver> system;
    for (const QString &entry : entries) {
        Server server;
        server.label = entry;
        QString host;
        if (!splitHostPort(entry, &host, &server.port)) {
            server.problem = QStringLiteral("服务器写法无效");
            servers.append(server);
            continue;
        }
        if (!QHostAddress(host).isNull()) {
            server.address = host;
            servers.append(server);
            continue;
        }
        // The system's resolver is set up only when the first name needs it, then kept for the
        // later entries.
        if (!system && ldns_resolver_new_frm_file(&raw, nullptr) == LDNS_STATUS_OK)
            system.reset(raw);
        Owned<ldns_rdf> name(ldns_dname_new_frm_str(absolute(host).toUtf8().constData()));
        Owned<ldns_rr_list> found(
            system && name ? ldns_get_rr_list_addr_by_name(system.get(), name.get(), LDNS_RR_CLASS_IN, 0)
                           : nullptr);
        const size_t count = found ? ldns_rr_list_rr_count(found.get()) : 0;
        // An entry that cannot be resolved stays in the list with its problem, so it is still
        // shown as a server.
        if (count == 0) {
            server.problem = QStringLiteral("无法解析地址");
            servers.append(server);
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            const ldns_rr *rr = ldns_rr_list_rr(found.get(), i);
            if (ldns_rr_rd_count(rr) < 1)
                continue;
            // The copy carries the entry's port: a name with port 5300 and two addresses becomes
            // two servers, both on port 5300.
            Server one = server;
            one.address = rdfText(ldns_rr_rdf(rr, 0));
            one.label = QStringLiteral("%1 (%2)").arg(host, one.address);
            servers.append(one);
        }
    }
    return servers;
}

QString expectedText(const QString &type, const QString &value, int mx)
{
    QString data;
    if (type == QLatin1String("TXT")) {
        const QByteArray bytes = value.toUtf8();
        QStringList strings;
        // TXT data is held in strings of at most 255 bytes: 600 bytes become pieces of 255, 255
        // and 90. The second condition gives an empty value one empty string.
        for (int at = 0; at < bytes.size() || strings.isEmpty(); at += TxtChunk)
            strings.append(quotedTxt(bytes.mid(at, TxtChunk)));
        data = strings.join(QLatin1Char(' '));
    } else if (type == QLatin1String("MX")) {
        data = QString::number(mx) + QLatin1Char(' ') + absolute(value.trimmed());
    } else if (type == QLatin1String("CNAME") || type == QLatin1String("NS")) {
        data = absolute(value.trimmed());
    } else {
        data = value.trimmed();
    }
    // The parser needs a whole record line, but only the data part is used afterwards, so the name
    // and the lifetime here do not matter. Parsing and printing again gives the value the spelling
    // that received records have: an MX value "Mail.Example.net" with priority 10 becomes "10
    // mail.example.net.".
    const QByteArray line = "check.invalid. 600 IN " + type.toLatin1() + ' ' + data.toUtf8();
    ldns_rr *raw = nullptr;
    if (ldns_rr_new_frm_str(&raw, line.constData(), 0, nullptr, nullptr) != LDNS_STATUS_OK || !raw)
        return {};
    Owned<ldns_rr> rr(raw);
    return rdataText(rr.get());
}

} // namespace DnsAsk
