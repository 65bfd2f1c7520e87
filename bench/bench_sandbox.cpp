// Requests per second of the sandbox service on this machine: a page of the domain
// list and a record create, over one connection and over several at once.
//
//   bench_sandbox [--domains N] [--requests M] [--parallel P]

#include "SandboxProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTcpSocket>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {
using Fields = QMap<QString, QString>;

struct Options
{
    int domains = 10000;
    int requests = 2000;
    int parallel = 4;
};

// Each value is first held to 1 to 1,000,000, then to its option's own limit: "--parallel 500"
// gives 64, and "--requests abc" reads as 0 and gives 1.
Options parseOptions(const QStringList &args)
{
    Options options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = qBound(1, args.at(i + 1).toInt(), 1000000);
        if (args.at(i) == QLatin1String("--domains"))
            options.domains = value;
        else if (args.at(i) == QLatin1String("--requests"))
            options.requests = qMin(value, 100000);
        else if (args.at(i) == QLatin1String("--parallel"))
            options.parallel = qMin(value, 64);
    }
    return options;
}

// QMap iterates in key order, so the same fields give the same bytes: type=A and host=h1 become
// "host=h1&type=A". Encoding keeps an & or = inside a value from splitting the pair.
QByteArray encode(const Fields &fields)
{
    QByteArray body;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

// One keep-alive connection that writes each request in a single segment and
// reads the reply by its Content-Length, so the figures show the service rather
// than the client's packet timing.
class Connection
{
public:
    explicit Connection(quint16 port)
        : m_port(port)
    { }

    // The reply body, or an empty array on failure.
    QByteArray post(const QByteArray &path, const QByteArray &body)
    {
        // A kept connection may have been closed since the last reply, so a failed exchange is
        // tried once more on a new one. A failed connect ends the call at once. The request is
        // sent again even if just its reply was lost, so a create can be carried out twice.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_socket.state() != QAbstractSocket::ConnectedState && !connectSocket())
                return {};
            const QByteArray request = "POST " + path
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            m_socket.write(request);
            QByteArray reply;
            if (readReply(&reply))
                return reply;
            // Drops unread bytes, so that a late reply cannot be taken for the answer to the next
            // request, and makes the next attempt connect again.
            m_socket.abort();
        }
        return {};
    }

private:
    bool connectSocket()
    {
        // The socket may still be closing after disconnectFromHost(), and connectToHost() needs an
        // unconnected one.
        m_socket.abort();
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return m_socket.waitForConnected(5000);
    }

    // Uses the blocking wait calls throughout, since the worker threads run no event loop. The 10
    // seconds limit each wait, not the whole reply.
    bool readReply(QByteArray *body)
    {
        QByteArray head;
        while (!head.endsWith("\r\n\r\n")) {
            // Waits only with nothing buffered: waitForReadyRead() waits for new data and would
            // stall on a reply that has already arrived.
            if (!m_socket.bytesAvailable() && !m_socket.waitForReadyRead(10000))
                return false;
            // One byte at a time, so that reading stops exactly at the blank line and leaves the
            // body in the socket.
            head += m_socket.read(1);
        }
        const int at = head.toLower().indexOf("content-length:");
        // The 15 is the length of "content-length:". From "Content-Length: 27" this cuts " 27" and
        // gets 27; without the header the body counts as empty.
        const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
        while (body->size() < length) {
            if (!m_socket.bytesAvailable() && !m_socket.waitForReadyRead(10000))
                return false;
            body->append(m_socket.read(length - body->size()));
        }
        // Leaves the connected state, so that the next post() opens a new connection instead of
        // writing to one the service is closing.
        if (head.toLower().contains("connection: close"))
            m_socket.disconnectFromHost();
        return true;
    }

    quint16 m_port;
    QTcpSocket m_socket;
};

// Signs in once in the constructor. The key and secret do not change after that, so the worker
// threads read them without a lock.
class Client
{
public:
    Client(quint16 port, const QString &email, const QString &password)
        : m_port(port)
    {
        Connection connection(port);
        // No reply, invalid JSON or a missing data object each end in an empty object here, which
        // leaves the key empty and signedIn() false.
        const QJsonObject data
            = QJsonDocument::fromJson(
                  connection.post("/api/user/verify/",
                                  encode({ { QStringLiteral("email"), email },
                                           { QStringLiteral("password"), password },
                                           { QStringLiteral("type"), QStringLiteral("pc") } })))
                  .object()
                  .value(QStringLiteral("data"))
                  .toObject();
        m_key = data.value(QStringLiteral("apiKey")).toString();
        m_secret = data.value(QStringLiteral("apiSecret")).toString();
    }

    bool signedIn() const { return !m_key.isEmpty(); }

    // The hash covers the encoded body followed by the secret, and is appended last, outside the
    // text it covers. The secret itself is not sent.
    QByteArray signedBody(Fields fields) const
    {
        fields.insert(QStringLiteral("apiKey"), m_key);
        fields.insert(QStringLiteral("timestamp"), QString::number(QDateTime::currentSecsSinceEpoch()));
        const QByteArray body = encode(fields);
        return body
            + "&hash=" + QCryptographicHash::hash(body + m_secret.toUtf8(), QCryptographicHash::Md5).toHex();
    }

    // Sends count requests over `parallel` connections, each in its own thread;
    // returns requests per second, or -1 when any reply was not a success.
    double run(const QByteArray &path, int count, int parallel, const std::function<Fields(int)> &fieldsOf)
    {
        // Shared by the workers, each taking the next number when free. With count 3 and two
        // workers, 0, 1 and 2 are handed out once each, then 3 and 4 end the loops.
        std::atomic<int> next { 0 };
        std::atomic<bool> failed { false };
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> workers;
        for (int w = 0; w < parallel; ++w) {
            workers.emplace_back([&]() {
                // Built inside the thread because a QTcpSocket must be used in the thread that
                // created it. Connecting is therefore part of the measured time.
                Connection connection(m_port);
                for (int i = next++; i < count; i = next++) {
                    const QByteArray reply = connection.post(path, signedBody(fieldsOf(i)));
                    // The default of -1 makes an empty reply or one without a code count as a
                    // failure. The remaining requests are still sent.
                    if (QJsonDocument::fromJson(reply).object().value(QStringLiteral("code")).toInt(-1) != 0)
                        failed = true;
                }
            });
        }
        // The workers hold references to this function's locals, so they must end before it
        // returns, and before the clock and the flag are read.
        for (std::thread &worker : workers)
            worker.join();
        const double seconds = clock.nsecsElapsed() / 1e9;
        return failed ? -1 : count / seconds;
    }

private:
    quint16 m_port;
    QString m_key;
    QString m_secret;
};

void report(const char *what, int parallel, double perSecond)
{
    if (perSecond < 0)
        std::printf("%-34s in flight %2d: FAILED (a reply was a refusal)\n", what, parallel);
    else
        std::printf("%-34s in flight %2d: %8.0f requests/s\n", what, parallel, perSecond);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());

    SandboxProcess sandbox(QStringLiteral("large:%1").arg(options.domains));
    if (!sandbox.start()) {
        std::fprintf(stderr, "bench_sandbox: the sandbox did not start\n%s",
                     qPrintable(sandbox.startupOutput()));
        return 1;
    }
    Client client(sandbox.port(), sandbox.demoEmail(), sandbox.demoPassword());
    if (!client.signedIn()) {
        std::fprintf(stderr, "bench_sandbox: sign-in failed\n");
        return 1;
    }
    std::printf("sandbox with %d domains at %s, %d requests per figure\n", options.domains,
                qPrintable(sandbox.baseUrl()), options.requests);

    // With 10,000 domains there are 200 pages: request 199 asks for page 200 and request 200 for
    // page 1 again. At least 1, so that fewer than 50 domains do not lead to a modulo by zero.
    const int pages = qMax(1, options.domains / 50);
    auto listPage = [pages](int i) {
        return Fields { { QStringLiteral("page"), QString::number(i % pages + 1) },
                        { QStringLiteral("pageSize"), QStringLiteral("50") } };
    };
    // Atomic because several workers build records at once. It counts on across both rounds, where
    // the request number restarts at 0, so host names do not repeat: with 2,000 requests the
    // second round begins at h2000.
    std::atomic<int> host { 0 };
    auto createRecord = [&host](int) {
        return Fields { { QStringLiteral("domainID"), QStringLiteral("1") },
                        { QStringLiteral("type"), QStringLiteral("A") },
                        { QStringLiteral("host"), QStringLiteral("h%1").arg(host++) },
                        { QStringLiteral("value"), QStringLiteral("192.0.2.7") },
                        { QStringLiteral("viewID"), QStringLiteral("0") },
                        { QStringLiteral("ttl"), QStringLiteral("600") },
                        { QStringLiteral("mx"), QStringLiteral("10") } };
    };
    // The second round's creates go to the same domain as the first's, so they meet the records
    // already added there.
    for (const int parallel : { 1, options.parallel }) {
        report("domain list page (50 per page)", parallel,
               client.run("/api/domain/list/", options.requests, parallel, listPage));
        report("record create", parallel,
               client.run("/api/record/create/", options.requests, parallel, createRecord));
    }
    return 0;
}
