#pragma once

#include "ApiRouter.h"

#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class Database;
class RequestLog;

// Puts the API and the site pages on an HTTP(S) server: routing, body checks,
// signatures, one transaction per call, the request log and the optional delay.
class Server
{
public:
    static constexpr size_t MaxBodyBytes = 1 << 20;

    Server(Database &db, RequestLog &log, int latencyMs);

    void install(httplib::Server &http, const QString &scheme);

private:
    void handleApi(const httplib::Request &request, httplib::Response &response, const QString &scheme);
    ApiReply runApi(const httplib::Request &request, const ApiRouter::Route &route, const QString &scheme);
    void refuseMethod(const httplib::Request &request, httplib::Response &response);
    void delay() const;

    Database &m_db;
    RequestLog &m_log;
    int m_latencyMs = 0;
    ApiRouter m_router;
};
