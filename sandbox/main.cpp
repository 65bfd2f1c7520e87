// zonary-sandbox: a local stand-in for the hosted DNS service, with real storage,
// signatures and validation, for development, demos and tests.

#include "Admin.h"
#include "CommandLine.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DnsPublication.h"
#include "QrConnectPages.h"
#include "RequestLog.h"
#include "Seed.h"
#include "Server.h"
#include "TlsMaterial.h"

#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <httplib.h>
#include <memory>
#include <pthread.h>
#include <thread>

namespace {
void printLine(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int bindServer(httplib::Server &http, const CommandLine &options, int port)
{
    const std::string host = options.host.toStdString();
    if (port == 0)
        return http.bind_to_any_port(host);
    return http.bind_to_port(host, port) ? port : -1;
}

// A server's listen loop as seen from the threads that may stop it.
struct Listener
{
    httplib::Server *server = nullptr;
    std::atomic<bool> done { false }; // the listen loop returned
    std::atomic<bool> stopAsked { false };
};

// httplib's stop() does nothing to a server whose listen loop has not started yet,
// so a stop asked for right after start-up would be lost and the process would
// never end. Waits until the server listens (then stops it) or is done anyway.
// Only the first caller stops; a server is stopped at most once.
void stopOnceListening(Listener &listener)
{
    if (!listener.server || listener.stopAsked.exchange(true))
        return;
    while (!listener.done) {
        if (listener.server->is_running()) {
            listener.server->stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Stops the servers on SIGINT or SIGTERM. The stopSignals are blocked in every thread
// and taken here with sigwait, so no work happens inside a signal handler.
std::thread startSignalWatcher(sigset_t stopSignals, Listener *http, Listener *tls, QrConnectPages *qr)
{
    return std::thread([stopSignals, http, tls, qr] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        qr->stop();
        stopOnceListening(*http);
        stopOnceListening(*tls);
    });
}

int serve(const CommandLine &options)
{
    Database db;
    db.open(options.dbPath);
    const Seed::Credentials demo = Seed::apply(db, options.seed);

    RequestLog log;
    Server server(db, log, options.latencyMs);
    httplib::Server http;
    server.install(http, QStringLiteral("http"));
    const int port = bindServer(http, options, options.port);
    if (port < 0) {
        std::fprintf(stderr, "zonary-sandbox: cannot listen on %s:%d\n", options.host.toUtf8().constData(),
                     options.port);
        return 1;
    }

    QrConnectPages qr(db, log, options.qrHoldMs);
    std::unique_ptr<httplib::SSLServer> tls;
    int tlsPort = -1;
    QString tlsCa;
    if (options.tlsPort >= 0) {
        QString certFile = options.tlsCert;
        QString keyFile = options.tlsKey;
        if (certFile.isEmpty()) {
            const TlsMaterial own = TlsMaterial::besideDatabase(options.dbPath);
            QString error;
            if (!own.ensure(&error)) {
                std::fprintf(stderr, "zonary-sandbox: %s\n", error.toLocal8Bit().constData());
                return 1;
            }
            certFile = own.serverCert;
            keyFile = own.serverKey;
            tlsCa = QFileInfo(own.caCert).absoluteFilePath();
        }
        tls = std::make_unique<httplib::SSLServer>(certFile.toLocal8Bit().constData(),
                                                   keyFile.toLocal8Bit().constData());
        if (!tls->is_valid()) {
            std::fprintf(stderr, "zonary-sandbox: cannot load the TLS certificate or key\n");
            return 1;
        }
        server.install(*tls, QStringLiteral("https"));
        qr.installPoll(*tls);
        tlsPort = bindServer(*tls, options, options.tlsPort);
        if (tlsPort < 0) {
            std::fprintf(stderr, "zonary-sandbox: cannot listen on TLS port %d\n", options.tlsPort);
            return 1;
        }
        qr.installPages(*tls, tlsPort);
    }
    qr.installPages(http, tlsPort);

    printLine(QStringLiteral("port=%1").arg(port));
    if (!demo.email.isEmpty()) {
        printLine(QStringLiteral("demo-email=%1").arg(demo.email));
        printLine(QStringLiteral("demo-password=%1").arg(demo.password));
    }
    if (tls)
        printLine(QStringLiteral("tls-port=%1").arg(tlsPort));
    if (!tlsCa.isEmpty())
        printLine(QStringLiteral("tls-ca=%1").arg(tlsCa));
    printLine(QStringLiteral("dns-db=%1")
                  .arg(QFileInfo(DnsPublication::pathFor(options.dbPath)).absoluteFilePath()));
    if (!options.logPath.isEmpty() && !log.openFile(options.logPath)) {
        std::fprintf(stderr, "zonary-sandbox: cannot write %s\n", options.logPath.toLocal8Bit().constData());
        return 1;
    }
    log.write(QStringLiteral("listening on http://%1:%2").arg(options.host).arg(port));

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    Listener httpListener;
    httpListener.server = &http;
    Listener tlsListener;
    tlsListener.server = tls.get();
    std::thread watcher = startSignalWatcher(stopSignals, &httpListener, &tlsListener, &qr);
    std::thread tlsThread;
    if (tls)
        tlsThread = std::thread([&tls, &tlsListener] {
            tls->listen_after_bind();
            tlsListener.done = true;
        });
    http.listen_after_bind();
    httpListener.done = true;
    qr.stop();
    stopOnceListening(tlsListener);
    if (tlsThread.joinable())
        tlsThread.join();
    // Wakes the watcher when the server ended on its own.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // Blocked before any thread starts, so that only the watcher receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("-")))
        return Admin::run(args);

    CommandLine options;
    QString error;
    if (!options.parse(args, &error)) {
        std::fprintf(stderr, "zonary-sandbox: %s\n%s", error.toLocal8Bit().constData(),
                     CommandLine::usage().toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    try {
        return serve(options);
    } catch (const DatabaseError &failure) {
        std::fprintf(stderr, "zonary-sandbox: %s\n", failure.what());
        return 1;
    }
}
