#include "DnsLookup.h"

#include <ldns/ldns.h>

namespace {
QString text(const ldns_rdf *rdf)
{
    char *printed = ldns_rdf2str(rdf);
    const QString result = printed ? QString::fromUtf8(printed) : QString();
    free(printed);
    return result;
}
} // namespace

DnsAnswer dnsLookup(quint16 port, const QString &name, const QString &type)
{
    DnsAnswer answer;
    ldns_resolver *resolver = ldns_resolver_new();
    ldns_rdf *server = ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, "127.0.0.1");
    ldns_resolver_push_nameserver(resolver, server);
    ldns_rdf_deep_free(server);
    ldns_resolver_set_port(resolver, port);
    ldns_resolver_set_recursive(resolver, false);
    ldns_resolver_set_retry(resolver, 1);
    ldns_resolver_set_timeout(resolver, timeval { 2, 0 });
    ldns_resolver_set_fallback(resolver, true);

    const ldns_rr_type rrType = ldns_get_rr_type_by_name(type.toLatin1().constData());
    ldns_rdf *owner = ldns_dname_new_frm_str(name.toUtf8().constData());
    ldns_pkt *reply = nullptr;
    // A name that ldns cannot parse leaves owner null: nothing is sent and replied stays false,
    // just as after a timeout.
    if (owner && ldns_resolver_send(&reply, resolver, owner, rrType, LDNS_RR_CLASS_IN, 0) == LDNS_STATUS_OK
        && reply) {
        answer.replied = true;
        char *rcode = ldns_pkt_rcode2str(ldns_pkt_get_rcode(reply));
        answer.rcode = QString::fromLatin1(rcode);
        free(rcode);
        answer.authoritative = ldns_pkt_aa(reply);
        const ldns_rr_list *records = ldns_pkt_answer(reply);
        for (size_t i = 0; i < ldns_rr_list_rr_count(records); ++i) {
            const ldns_rr *rr = ldns_rr_list_rr(records, i);
            // An answer can hold other types too, such as the CNAME that leads to an A record.
            if (ldns_rr_get_type(rr) != rrType)
                continue;
            QStringList fields;
            for (size_t f = 0; f < ldns_rr_rd_count(rr); ++f)
                fields.append(text(ldns_rr_rdf(rr, f)));
            QString rdata = fields.join(QLatin1Char(' '));
            // TXT data is case-sensitive text; in the other types lower case makes names
            // comparable.
            if (rrType != LDNS_RR_TYPE_TXT)
                rdata = rdata.toLower();
            answer.records.append(rdata);
        }
        answer.records.sort();
    }
    ldns_pkt_free(reply);
    ldns_rdf_deep_free(owner);
    ldns_resolver_deep_free(resolver);
    return answer;
}

qint64 dnsSerial(quint16 port, const QString &zone)
{
    const DnsAnswer soa = dnsLookup(port, zone, QStringLiteral("SOA"));
    if (soa.records.size() != 1)
        return -1;
    const QStringList fields = soa.records.first().split(QLatin1Char(' '));
    // For "ns1.example.com. admin.example.com. 7 3600 600 86400 60" field 2 is the serial, 7.
    return fields.size() >= 3 ? fields.at(2).toLongLong() : -1;
}
