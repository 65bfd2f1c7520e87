#pragma once

namespace httplib {
class Server;
}

class Database;
class RequestLog;

// The site's pages on the API's port: sign-in, registration, password help, and the
// member pages. Every POST must carry the session's form token.
namespace SitePages {
void install(httplib::Server &http, Database &db, RequestLog &log);
} // namespace SitePages
