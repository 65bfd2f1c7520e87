// Feeds arbitrary bytes to the HTTP response reader as a connection would: once
// in one piece and once cut at the places the input's first bytes choose, then
// the connection ends. Both readings must agree, and nothing read may exceed
// what was fed.
#include "HttpResponseParser.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace {

struct Reading
{
    HttpResponseParser::State state;
    int status = 0;
    QByteArray body;
    bool keeps = false;
    qint64 used = 0;
};

Reading read(const QByteArray &bytes, const QByteArray &cuts)
{
    HttpResponseParser parser;
    Reading out;
    int at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        // A cut of 0 bytes is taken as one byte; no cuts: everything at once.
        const int piece = cuts.isEmpty() ? bytes.size() : qMax(1, int(quint8(cuts.at(i % cuts.size()))));
        const qint64 used = parser.feed(bytes.mid(at, piece));
        if (used < 0 || used > piece)
            std::abort();
        out.used += used;
        out.body += parser.takeBody();
        at += piece;
    }
    parser.connectionClosed();
    out.body += parser.takeBody();
    out.state = parser.state();
    out.status = parser.statusCode();
    out.keeps = parser.keepsConnection();
    if (parser.bodyBytesSeen() != out.body.size() || out.body.size() > bytes.size())
        std::abort();
    if (out.state == HttpResponseParser::State::Done && parser.announcedLength() >= 0
        && parser.header("Transfer-Encoding").isEmpty() && out.body.size() > parser.announcedLength())
        std::abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte tells how many of the following bytes are cut sizes.
    const int cutCount = qMin<int>(data[0] % 8, int(size) - 1);
    const QByteArray cuts(reinterpret_cast<const char *>(data) + 1, cutCount);
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1 + cutCount, int(size) - 1 - cutCount);

    const Reading whole = read(bytes, QByteArray());
    const Reading pieces = read(bytes, cuts);
    if (whole.state != pieces.state || whole.status != pieces.status || whole.body != pieces.body
        || whole.keeps != pieces.keeps || whole.used != pieces.used)
        std::abort();
    return 0;
}
