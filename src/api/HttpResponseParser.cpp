/*
 * Decodes an HTTP/1.x response with a state machine that can stop and resume at any byte. feed()
 * hands the input to the head reader or the body reader until the response is done, has failed or
 * the input runs out. Lines cut off by the end of a piece wait in pendingLine, which the head and
 * the chunk framing share. The end of the head picks the framing, and that decides how body bytes
 * are counted and when the response ends. Done and Failed are final: feed() then uses no more
 * bytes.
 */
#include "HttpResponseParser.h"

#include <cctype>
#include <cstring>

namespace {

// A chunk-size line or trailer line longer than this is not one a server sends.
constexpr int maxChunkLineBytes = 4096;
// 15 hex digits stay below 2^60: no overflow when sizes are added up.
constexpr int maxChunkSizeDigits = 15;
// 18 digits stay below 10^18, which fits a qint64, so converting the length cannot overflow.
constexpr int maxLengthDigits = 18;

bool isToken(const QByteArray &text, const char *word)
{
    return text.trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

// Compares whole comma-separated items, so "close" is found in "foo, Close" but not in "closed".
bool hasToken(const QByteArray &list, const char *word)
{
    for (const QByteArray &item : list.split(','))
        if (isToken(item, word))
            return true;
    return false;
}

// Empty text is refused, and so are signs and blanks, which a plain number conversion might let
// through.
bool allDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

qint64 HttpResponseParser::feed(const char *data, qint64 size)
{
    qint64 used = 0;
    while (used < size && (currentState == State::Head || currentState == State::Body)) {
        const qint64 step = currentState == State::Head ? feedHead(data + used, size - used)
                                                        : feedBody(data + used, size - used);
        used += step;
        // A step that used nothing would repeat with the same input forever.
        if (step == 0)
            break;
    }
    return used;
}

void HttpResponseParser::connectionClosed()
{
    // Only a body without a length or chunks may end this way; a close in the middle of the head,
    // a chunk or a counted body is a truncated response.
    if (currentState == State::Body && framing == Framing::UntilClose)
        currentState = State::Done;
    else if (currentState != State::Done)
        fail();
}

QByteArray HttpResponseParser::header(const QByteArray &name) const
{
    for (const auto &field : headerList)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    return QByteArray();
}

bool HttpResponseParser::keepsConnection() const
{
    if (currentState != State::Done || framing == Framing::UntilClose)
        return false;
    const QByteArray connection = header("Connection");
    if (hasToken(connection, "close"))
        return false;
    // HTTP/1.1 keeps the connection open unless told otherwise, while HTTP/1.0 closes it unless
    // keep-alive is given.
    return minorVersion >= 1 || hasToken(connection, "keep-alive");
}

QByteArray HttpResponseParser::takeBody()
{
    QByteArray taken;
    // The swap leaves body empty without copying; bodySeen keeps the running total.
    taken.swap(body);
    return taken;
}

// Collects one line ending in LF (a CR before it is dropped). Returns true when
// the line is complete; `used` tells how many bytes were consumed either way.
bool HttpResponseParser::readLine(const char *data, qint64 size, qint64 &used, QByteArray &line)
{
    const void *newline = memchr(data, '\n', size_t(size));
    const qint64 length = newline ? static_cast<const char *>(newline) - data : size;
    // Appends to what earlier calls left: "HTTP/1.1 2" followed by "00 OK\r\n" gives one whole
    // line.
    pendingLine.append(data, int(length));
    used = newline ? length + 1 : length;
    if (!newline)
        return false;
    // Looks at the collected line rather than at data, since the CR may have come at the end of
    // the previous piece.
    if (pendingLine.endsWith('\r'))
        pendingLine.chop(1);
    line.swap(pendingLine);
    pendingLine.clear();
    return true;
}

qint64 HttpResponseParser::feedHead(const char *data, qint64 size)
{
    qint64 used = 0;
    QByteArray line;
    const bool complete = readLine(data, size, used, line);
    // The cap keeps the cast and the sum within int however large the piece is, and still pushes
    // the count over the limit.
    headBytes += int(qMin<qint64>(used, maxHeaderBytes + 1));
    if (headBytes > maxHeaderBytes) {
        fail();
        return used;
    }
    if (complete && !headLine(line))
        fail();
    return used;
}

bool HttpResponseParser::headLine(const QByteArray &line)
{
    if (!statusSeen)
        return statusLine(line);
    if (!line.isEmpty())
        return headerLine(line);

    // The end of the head. An interim response is followed by the real one.
    if (status >= 100 && status < 200) {
        // 101 switches the connection to another protocol, so no HTTP response would follow to be
        // read.
        if (status == 101)
            return false;
        // Status and headers start afresh, but headBytes runs on, so a long series of interim
        // responses still meets the limit.
        statusSeen = false;
        headerList.clear();
        return true;
    }
    beginBody();
    // beginBody() fails the response when its Content-Length headers are unusable.
    return currentState != State::Failed;
}

bool HttpResponseParser::statusLine(const QByteArray &line)
{
    // HTTP/1.x SSS[ reason]
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line.at(8) != ' ')
        return false;
    // In "HTTP/1.1 200 OK" the minor version stands at index 7, the code at 9 to 11 and the reason
    // from 13. A line that ends right after the code is accepted with an empty reason.
    const char minor = line.at(7);
    const QByteArray code = line.mid(9, 3);
    if (minor < '0' || minor > '9' || !allDigits(code) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    minorVersion = minor - '0';
    status = code.toInt();
    // Three digits can still spell a number such as 099, which is no status.
    if (status < 100)
        return false;
    reason = line.mid(13);
    statusSeen = true;
    return true;
}

bool HttpResponseParser::headerLine(const QByteArray &line)
{
    // Folded continuation lines are obsolete and refused, as are names with
    // blanks before the colon.
    const int colon = line.indexOf(':');
    // The test for colon <= 0 must come first: it refuses a missing colon or an empty name and
    // keeps the later index colon - 1 valid.
    if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t' || line.at(colon - 1) == ' '
        || line.at(colon - 1) == '\t' || headerList.size() >= maxHeaderCount)
        return false;
    // Only the first colon separates, so a value such as "host:80" stays whole.
    headerList.append({ line.left(colon), line.mid(colon + 1).trimmed() });
    return true;
}

void HttpResponseParser::beginBody()
{
    currentState = State::Body;
    // These statuses never carry a body, whatever their headers say, so the headers are not
    // consulted and announcedLength() stays -1.
    if (status == 204 || status == 304) {
        currentState = State::Done;
        return;
    }

    QByteArray transferEncoding;
    QByteArray length;
    for (const auto &field : qAsConst(headerList)) {
        if (field.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Repeated headers are joined in order, because the last coding of all decides: "gzip"
            // and then "chunked" gives "gzip,chunked", which is read as chunked.
            transferEncoding += (transferEncoding.isEmpty() ? "" : ",") + field.second;
        } else if (field.first.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Several lengths are only acceptable when they agree.
            if (!allDigits(field.second) || field.second.size() > maxLengthDigits
                || (!length.isEmpty() && length != field.second)) {
                fail();
                return;
            }
            length = field.second;
        }
    }

    if (!transferEncoding.isEmpty()) {
        // A transfer coding is decoded only when it is chunked; the body of any
        // other runs to the end of the connection. Either way it overrides a length.
        framing
            = isToken(transferEncoding.split(',').last(), "chunked") ? Framing::Chunked : Framing::UntilClose;
        return;
    }
    if (!length.isEmpty()) {
        contentLength = length.toLongLong();
        framing = Framing::Length;
        bodyLeft = contentLength;
        // The body announced is kept in one allocation; a size that lies costs at
        // most this much.
        body.reserve(int(qMin<qint64>(contentLength, 1 << 20)));
        // With nothing to wait for, the response must finish here; otherwise it would stay in Body
        // until more input came.
        if (bodyLeft == 0)
            currentState = State::Done;
        return;
    }
    framing = Framing::UntilClose;
}

qint64 HttpResponseParser::feedBody(const char *data, qint64 size)
{
    if (framing == Framing::Chunked)
        return feedChunked(data, size);
    // Never takes more than the announced length; what follows stays unused and shows in feed()'s
    // return value.
    const qint64 take = framing == Framing::Length ? qMin(size, bodyLeft) : size;
    body.append(data, int(take));
    bodySeen += take;
    if (framing == Framing::Length) {
        bodyLeft -= take;
        if (bodyLeft == 0)
            currentState = State::Done;
    }
    return take;
}

qint64 HttpResponseParser::feedChunked(const char *data, qint64 size)
{
    // Chunk data is counted, not read by lines, since it may contain LF itself. For
    // "5\r\nhello\r\n0\r\n\r\n" the parts run Size, Data (5 bytes), DataEnd, Size, Trailer, and
    // the empty line ends the response.
    if (chunkPart == ChunkPart::Data) {
        const qint64 take = qMin(size, bodyLeft);
        body.append(data, int(take));
        bodySeen += take;
        bodyLeft -= take;
        if (bodyLeft == 0)
            chunkPart = ChunkPart::DataEnd;
        return take;
    }

    qint64 used = 0;
    QByteArray line;
    const bool complete = readLine(data, size, used, line);
    // An unfinished line is measured too, so input that never sends an LF cannot make pendingLine
    // grow on and on.
    if ((complete ? line.size() : pendingLine.size()) > maxChunkLineBytes) {
        fail();
        return used;
    }
    if (!complete)
        return used;

    switch (chunkPart) {
    case ChunkPart::Size:
        if (!chunkSizeLine(line))
            fail();
        break;
    case ChunkPart::DataEnd:
        // Only the line break that closes the chunk may stand here; other bytes mean that the size
        // did not match the data.
        if (!line.isEmpty())
            fail();
        chunkPart = ChunkPart::Size;
        break;
    case ChunkPart::Trailer:
        // Trailer fields are read past, bounded like the head.
        headBytes += line.size() + 2;
        if (headBytes > maxHeaderBytes)
            fail();
        else if (line.isEmpty())
            currentState = State::Done;
        break;
    // Handled before the switch, so it is not reached here.
    case ChunkPart::Data:
        break;
    }
    return used;
}

bool HttpResponseParser::chunkSizeLine(const QByteArray &line)
{
    // hex-size[;extensions]
    const int end = line.indexOf(';');
    const QByteArray digits = (end < 0 ? line : line.left(end)).trimmed();
    if (digits.isEmpty() || digits.size() > maxChunkSizeDigits)
        return false;
    // Checked digit by digit because the conversion below would also accept a sign or a "0x"
    // prefix. "1a;name=x" passes as "1a" and gives 26 bytes.
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const qint64 chunkSize = digits.toLongLong(nullptr, 16);
    bodyLeft = chunkSize;
    // A chunk of size zero is the last one and has no data; trailer lines follow, up to an empty
    // line.
    chunkPart = chunkSize == 0 ? ChunkPart::Trailer : ChunkPart::Data;
    return true;
}
