#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Reads one HTTP/1.x response as its bytes arrive, in pieces of any size: the
// status line, the headers and the body, whether the body is delimited by
// Content-Length, by chunks or by the end of the connection. Interim (1xx)
// responses are skipped. Everything it keeps is bounded: the status line and
// headers together by maxHeaderBytes, their number by maxHeaderCount; the body is
// handed out with takeBody() and its size is the caller's to limit.
class HttpResponseParser
{
public:
    enum class State { Head, Body, Done, Failed };

    static constexpr int maxHeaderBytes = 64 * 1024;
    static constexpr int maxHeaderCount = 100;

    // Feeds the next bytes of the connection. Returns the number of bytes used;
    // once the response is complete, what follows belongs to no response (a
    // client that sends one request at a time gets nothing after it).
    qint64 feed(const char *data, qint64 size);
    qint64 feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }

    // The connection ended: a body that runs to the end of the connection is
    // complete now, any other unfinished response has failed.
    void connectionClosed();

    State state() const { return currentState; }
    bool headComplete() const { return currentState != State::Head && currentState != State::Failed; }
    bool isDone() const { return currentState == State::Done; }
    bool hasFailed() const { return currentState == State::Failed; }

    int statusCode() const { return status; }
    QByteArray reasonPhrase() const { return reason; }
    // Names and values as received, in order, without surrounding blanks.
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return headerList; }
    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The body length announced by Content-Length; -1 when none was.
    qint64 announcedLength() const { return contentLength; }
    // Whether the connection can carry another request after this response.
    bool keepsConnection() const;

    // Body bytes decoded so far and not yet taken.
    QByteArray takeBody();
    qint64 bodyBytesSeen() const { return bodySeen; }

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    qint64 feedHead(const char *data, qint64 size);
    qint64 feedBody(const char *data, qint64 size);
    qint64 feedChunked(const char *data, qint64 size);
    bool readLine(const char *data, qint64 size, qint64 &used, QByteArray &line);
    bool headLine(const QByteArray &line);
    bool statusLine(const QByteArray &line);
    bool headerLine(const QByteArray &line);
    bool chunkSizeLine(const QByteArray &line);
    void beginBody();
    void fail() { currentState = State::Failed; }

    State currentState = State::Head;
    QByteArray pendingLine;
    int headBytes = 0;
    bool statusSeen = false;
    int minorVersion = 1;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headerList;
    qint64 contentLength = -1;
    Framing framing = Framing::None;
    ChunkPart chunkPart = ChunkPart::Size;
    qint64 bodyLeft = 0; // of the body (Length) or of the current chunk (Chunked)
    QByteArray body;
    qint64 bodySeen = 0;
};
