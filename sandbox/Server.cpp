/*
 * Serves API calls and site pages through an httplib server. The constructor collects the API
 * routes and install registers the HTTP handlers. A POST under /api/ goes to handleApi, which
 * finds the route and checks the content type, then to runApi, which parses the form, locks the
 * database, opens a transaction, checks the signature if the route asks for it and calls the
 * handler. Outcomes of a call travel as a code in the JSON with status 200; other statuses mark
 * requests refused before that or failed by an exception. The handlers capture this, so the Server
 * must outlive the httplib server.
 */
#include "Server.h"

#include "AccountApi.h"
#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "DatabaseError.h"
#include "DomainApi.h"
#include "GroupApi.h"
#include "LineApi.h"
#include "MessageApi.h"
#include "RecordApi.h"
#include "RequestLog.h"
#include "SignatureCheck.h"
#include "SitePages.h"
#include "Transaction.h"

#include <chrono>
#include <httplib.h>
#include <thread>

namespace {
const char *const JsonType = "application/json; charset=utf-8";

// Adds a missing final slash, so both spellings of a path give the same lookup key and log text.
QString pathOf(const httplib::Request &request)
{
    QString path = QString::fromStdString(request.path);
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    return path;
}

// rfind from position 0 tests just the start, so a type followed by "; charset=utf-8" is accepted
// too.
bool isFormBody(const httplib::Request &request)
{
    const std::string type = request.get_header_value("Content-Type");
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

void sendReply(httplib::Response &response, const ApiReply &reply, int status = 200)
{
    response.status = status;
    const QByteArray json = reply.toJson();
    response.set_content(json.constData(), static_cast<size_t>(json.size()), JsonType);
}
} // namespace

Server::Server(Database &db, RequestLog &log, int latencyMs)
    : m_db(db)
    , m_log(log)
    , m_latencyMs(latencyMs)
{
    AccountApi::registerRoutes(m_router);
    DomainApi::registerRoutes(m_router);
    GroupApi::registerRoutes(m_router);
    RecordApi::registerRoutes(m_router);
    MessageApi::registerRoutes(m_router);
    LineApi::registerRoutes(m_router);
}

void Server::install(httplib::Server &http, const QString &scheme)
{
    // 1 << 20 is 1048576 bytes. A larger body is refused by httplib itself and gets its reply from
    // the error handler below.
    http.set_payload_max_length(MaxBodyBytes);
    // Headers and body leave in separate writes; without this, each reply waits
    // for the peer's delayed acknowledgement.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(1000);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    // The delay of --latency, for every request, before any work or lock.
    http.set_pre_routing_handler([this](const httplib::Request &, httplib::Response &) {
        delay();
        // Unhandled tells httplib to go on to the matching handler; Handled would end the request
        // here.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // scheme is copied into the handler, because the reference passed to install may be gone when
    // a request arrives.
    http.Post(R"(/api/.*)", [this, scheme](const httplib::Request &request, httplib::Response &response) {
        handleApi(request, response, scheme);
    });
    auto refuse = [this](const httplib::Request &request, httplib::Response &response) {
        refuseMethod(request, response);
    };
    // Without these routes, the other methods would get a 404 for a path that does exist for POST.
    http.Get(R"(/api/.*)", refuse);
    http.Put(R"(/api/.*)", refuse);
    http.Delete(R"(/api/.*)", refuse);
    http.Patch(R"(/api/.*)", refuse);

    SitePages::install(http, m_db, m_log);

    // Fills in the answers the HTTP layer gives on its own (unknown page, body too
    // large, bad request line): a JSON envelope under /api/, a small page elsewhere.
    http.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request &request,
                                                                       httplib::Response &response) {
        // httplib also calls this for error replies the handlers have filled, such as the 405 of
        // refuseMethod. Those are already logged and must keep their own body.
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        const QString path = QString::fromStdString(request.path);
        m_log.write(QStringLiteral("%1 %2 %3")
                        .arg(QString::fromStdString(request.method), path)
                        .arg(response.status));
        if (path.startsWith(QLatin1String("/api/"))) {
            const QByteArray json = ApiReply::refusal(ResultCode::BadParameter).toJson();
            response.set_content(json.constData(), static_cast<size_t>(json.size()), JsonType);
        } else {
            const QByteArray html
                = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                 "</head><body><h1>%1</h1><p><a href=\"/\">Zonary</a></p></body></html>\n")
                      .arg(response.status)
                      .toUtf8();
            response.set_content(html.constData(), static_cast<size_t>(html.size()),
                                 "text/html; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Receives exceptions that the handlers let through. A DatabaseError in runApi does not get
    // here: it is caught there and answered as Failed with status 200, not 500.
    http.set_exception_handler(
        [this](const httplib::Request &request, httplib::Response &response, std::exception_ptr) {
            m_log.write(
                QStringLiteral("%1 %2 failed").arg(QString::fromStdString(request.method), pathOf(request)));
            sendReply(response, ApiReply::refusal(ResultCode::Failed), 500);
        });
}

void Server::refuseMethod(const httplib::Request &request, httplib::Response &response)
{
    m_log.write(QStringLiteral("%1 %2 405").arg(QString::fromStdString(request.method), pathOf(request)));
    response.set_header("Allow", "POST");
    sendReply(response, ApiReply::refusal(ResultCode::BadParameter, QStringLiteral("请使用POST方法")), 405);
}

// Zero or less means no wait.
void Server::delay() const
{
    if (m_latencyMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_latencyMs));
}

// The route is looked up first, so an unknown path gives 404 whatever its content type. Both
// refusals carry BadParameter in the JSON, and the log line holds that code, not the HTTP status.
void Server::handleApi(const httplib::Request &request, httplib::Response &response, const QString &scheme)
{
    const QString path = pathOf(request);
    const ApiRouter::Route *route = m_router.find(path);
    ApiReply reply;
    int status = 200;
    if (!route) {
        reply = ApiReply::refusal(ResultCode::BadParameter, QStringLiteral("接口不存在"));
        status = 404;
    } else if (!isFormBody(request)) {
        reply = ApiReply::refusal(ResultCode::BadParameter);
        status = 415;
    } else {
        reply = runApi(request, *route, scheme);
    }
    m_log.write(QStringLiteral("POST %1 %2").arg(path).arg(reply.code));
    sendReply(response, reply, status);
}

ApiReply Server::runApi(const httplib::Request &request, const ApiRouter::Route &route, const QString &scheme)
{
    // The raw bytes are kept beside the parsed form because the signature is computed over the
    // body exactly as it was sent.
    const QByteArray body = QByteArray::fromStdString(request.body);
    FormData form;
    if (!form.parse(body))
        return ApiReply::refusal(ResultCode::BadParameter);
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    try {
        // The lock comes before the transaction. Locals are destroyed in reverse order, so the
        // transaction ends before the next thread can take the lock.
        auto guard = m_db.lock();
        Transaction transaction(m_db);
        ApiCall call { m_db, form, 0, scheme + QStringLiteral("://") + host };
        if (route.needsSignature) {
            Accounts accounts(m_db);
            const SignatureCheck::Result check = SignatureCheck::verify(body, form, accounts, Clock::now());
            if (check.code != ResultCode::Ok)
                return ApiReply::refusal(check.code);
            call.accountId = check.accountId;
        }
        ApiReply reply = route.handler(call);
        // Commits whatever code the reply has, so what a handler wrote before returning a refusal
        // is kept. To drop its writes, a handler has to throw.
        transaction.commit();
        return reply;
    } catch (const DatabaseError &error) {
        m_log.write(QStringLiteral("storage error: %1").arg(QString::fromUtf8(error.what())));
        return ApiReply::refusal(ResultCode::Failed);
    }
}
