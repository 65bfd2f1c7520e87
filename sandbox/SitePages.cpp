/*
 * Serves the site's pages: sign-in, registration, password help, sign-out, news, and the member
 * pages defined in MemberPages. install ties each path to a handler wrapped by PageRunner. For a
 * request the wrapper locks the database, opens a transaction, finds the session by its cookie,
 * checks the form token on a POST and passes the handler a PageContext to answer through. Signing
 * in or out replaces the session and its cookie. The isPost flag given to wrap decides whether the
 * token is checked, so it must match the method registered.
 */
#include "SitePages.h"

#include "Accounts.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Html.h"
#include "MemberPages.h"
#include "Messages.h"
#include "PageContext.h"
#include "RequestLog.h"
#include "ResultCode.h"
#include "Secrets.h"
#include "Transaction.h"

#include <functional>
#include <httplib.h>

namespace {
const char *const CookieName = "zsid";

// Returns the first cookie with this name. Comparing with the '=' included keeps a longer name
// such as "zsid2" from matching. A missing cookie gives an empty string, which Sessions::find
// takes as no session.
QString cookie(const httplib::Request &request, const QString &name)
{
    const QString header = QString::fromStdString(request.get_header_value("Cookie"));
    for (const QString &part : header.split(QLatin1Char(';'))) {
        const QString pair = part.trimmed();
        if (pair.startsWith(name + QLatin1Char('=')))
            return pair.mid(name.size() + 1);
    }
    return {};
}

// HttpOnly hides the token from scripts. No lifetime is given, so the browser keeps the cookie
// until it closes, while the stored session ends after 12 hours in any case.
void setSessionCookie(httplib::Response &response, const QString &token)
{
    const QString value
        = QStringLiteral("%1=%2; Path=/; HttpOnly; SameSite=Lax").arg(QLatin1String(CookieName), token);
    response.set_header("Set-Cookie", value.toStdString());
}

// Only paths on this site are followed after sign-in.
QString safeNext(const QString &next)
{
    // Browsers read "//host" as another site and treat a backslash like a slash, so both forms
    // fall back to /member/. "/member/apiSet" is followed; "//example.com/" is not.
    if (next.startsWith(QLatin1Char('/')) && !next.startsWith(QLatin1String("//"))
        && !next.contains(QLatin1Char('\\')))
        return next;
    return QStringLiteral("/member/");
}

// Needs page.session to be filled in first. Two empty texts compare as equal, so the caller has to
// rule out a missing session itself.
bool csrfMatches(const PageContext &page)
{
    return Secrets::equal(page.form.value(QStringLiteral("csrf")).toUtf8(), page.session.csrf.toUtf8());
}

// A new token is issued at sign-in, so one known from before does not become a signed-in session.
// The form token changes with it, and forms still open in other tabs are then refused. The old
// session has to be removed before page.session is overwritten.
void signInSession(PageContext &page, qint64 accountId)
{
    Sessions sessions(page.db);
    sessions.remove(page.session.token);
    page.session = sessions.create(accountId);
    setSessionCookie(page.response, page.session.token);
}

QString field(const QString &label, const QString &name, const QString &type,
              const QString &value = QString())
{
    // One arg() call with all four texts replaces them in a single pass, so a "%1" typed into the
    // value is not expanded again. The name and type are inserted without escaping and must be
    // fixed texts.
    return QStringLiteral("<label>%1 <input type=\"%2\" name=\"%3\" value=\"%4\" required></label>")
        .arg(Html::escape(label), type, name, Html::escape(value));
}

// Shows the form, with status 401 if there is an error. The e-mail address is filled in again but
// the password is not, and next travels as a hidden field so that it survives failed attempts.
void loginForm(PageContext &page, const QString &error, const QString &email, const QString &next)
{
    const QString body = Html::notice(error, true)
        + QStringLiteral("<form method=\"post\" action=\"/member/login\">") + page.csrfField()
        + Html::hiddenField(QStringLiteral("next"), next)
        + field(QStringLiteral("邮箱"), QStringLiteral("email"), QStringLiteral("email"), email)
        + field(QStringLiteral("密码"), QStringLiteral("password"), QStringLiteral("password"))
        + QStringLiteral("<button type=\"submit\">登录</button></form>");
    page.sendPage(QStringLiteral("登录"), body, error.isEmpty() ? 200 : 401);
}

void showLogin(PageContext &page)
{
    if (page.signedIn()) {
        page.redirect(safeNext(page.query("next")));
        return;
    }
    loginForm(page, QString(), QString(), page.query("next"));
}

void submitLogin(PageContext &page)
{
    const QString email = page.form.value(QStringLiteral("email"));
    const QString next = page.form.value(QStringLiteral("next"));
    Account account;
    const int code = Accounts(page.db).signIn(email, page.form.value(QStringLiteral("password")), &account);
    // A failed attempt keeps the current session. The handler returns normally, so the wrapper
    // still commits anything signIn stored.
    if (code != ResultCode::Ok) {
        loginForm(page, ResultCode::text(code), email, next);
        return;
    }
    signInSession(page, account.id);
    // next comes back from the browser, so it is checked here, at the point of use, and not when
    // the form is built.
    page.redirect(safeNext(next));
}

void registerForm(PageContext &page, const QString &error, const QString &email)
{
    const QString body = Html::notice(error, true)
        + QStringLiteral("<form method=\"post\" action=\"/member/register\">") + page.csrfField()
        + field(QStringLiteral("邮箱"), QStringLiteral("email"), QStringLiteral("email"), email)
        + field(QStringLiteral("密码"), QStringLiteral("password"), QStringLiteral("password"))
        + field(QStringLiteral("确认密码"), QStringLiteral("password2"), QStringLiteral("password"))
        + QStringLiteral("<button type=\"submit\">注册</button></form>");
    page.sendPage(QStringLiteral("注册"), body, error.isEmpty() ? 200 : 400);
}

void submitRegister(PageContext &page)
{
    const QString email = page.form.value(QStringLiteral("email")).trimmed();
    const QString password = page.form.value(QStringLiteral("password"));
    // Compared here because create receives a single password and cannot see a mismatch.
    if (password != page.form.value(QStringLiteral("password2"))) {
        registerForm(page, ResultCode::text(ResultCode::PasswordMismatch), email);
        return;
    }
    qint64 id = 0;
    const int code = Accounts(page.db).create(email, password, &id);
    if (code != ResultCode::Ok) {
        registerForm(page, ResultCode::text(code), email);
        return;
    }
    // A new account is signed in at once, through the same session change as in submitLogin.
    signInSession(page, id);
    page.redirect(QStringLiteral("/member/"));
}

void forgetForm(PageContext &page, const QString &notice)
{
    const QString body = Html::notice(notice, false)
        + QStringLiteral("<form method=\"post\" action=\"/member/forget\">") + page.csrfField()
        + field(QStringLiteral("注册邮箱"), QStringLiteral("email"), QStringLiteral("email"))
        + QStringLiteral("<button type=\"submit\">发送重置邮件</button></form>");
    page.sendPage(QStringLiteral("找回密码"), body);
}

// The same answer whether or not the address has an account.
void submitForget(PageContext &page)
{
    forgetForm(page, QStringLiteral("如果该邮箱已注册，重置密码的邮件已经发出，请查收。"));
}

void logout(PageContext &page)
{
    Sessions(page.db).remove(page.session.token);
    // An anonymous session takes the place of the old one, so the sign-in page has a form token to
    // work with and the browser's cookie no longer names a removed session.
    page.session = Sessions(page.db).create(0);
    setSessionCookie(page.response, page.session.token);
    page.redirect(QStringLiteral("/member/login"));
}

void home(PageContext &page)
{
    page.sendPage(QStringLiteral("Zonary 云解析"),
                  QStringLiteral("<p>本地沙盒服务。</p><p><a href=\"/member/\">进入用户中心</a></p>"));
}

void download(PageContext &page)
{
    page.sendPage(QStringLiteral("下载"), QStringLiteral("<p>最新的客户端请从项目构建目录获取。</p>"));
}

void newsItem(PageContext &page)
{
    // The route lets just digits through. A number too large for 64 bits makes toLongLong return
    // 0, which is then looked up like any other id.
    const std::optional<MessageRow> row
        = Messages(page.db).publicById(QString::fromStdString(page.request.matches[1]).toLongLong());
    if (!row) {
        page.sendPage(QStringLiteral("未找到"), Html::notice(QStringLiteral("该新闻不存在。"), true), 404);
        return;
    }
    // The body is the service's own HTML, written by its editors. Its relative
    // sources are relative to the site's root.
    const QString site
        = QStringLiteral("http://") + QString::fromStdString(page.request.get_header_value("Host"));
    // The base element makes "static/news/3.svg" load from /static/ and not from below /news/.
    // replace() changes its string in place, hence the copy of the constant row's content.
    page.sendPage(row->title,
                  QStringLiteral("<base href=\"/\">")
                      + QString(row->content).replace(QLatin1String("{site}"), site));
}

// A placeholder picture for the pictures that news bodies refer to.
void staticPicture(const httplib::Request &request, httplib::Response &response)
{
    // Escaped because it becomes text inside the SVG markup. For /static/news/3.svg the name is
    // "news/3.svg".
    const QString name = QString::fromStdString(request.matches[1]).toHtmlEscaped();
    const QByteArray svg
        = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                         "<rect width=\"240\" height=\"80\" fill=\"#dde6f0\"/>"
                         "<text x=\"120\" y=\"45\" font-size=\"14\" text-anchor=\"middle\">%1</text></svg>")
              .arg(name)
              .toUtf8();
    response.set_content(svg.constData(), static_cast<size_t>(svg.size()), "image/svg+xml");
}

using PageHandler = std::function<void(PageContext &)>;

// Turns page handlers into httplib handlers that share one database and one log. It holds
// references, so both must outlive the server.
class PageRunner
{
public:
    PageRunner(Database &db, RequestLog &log)
        : m_db(db)
        , m_log(log)
    { }

    // Wraps a page: session lookup or creation, form token check on POST, one
    // transaction, a log line.
    httplib::Server::Handler wrap(PageHandler handler, bool isPost) const
    {
        // The handler copies these pointers and does not capture this, because the PageRunner is a
        // local of install and is gone when requests arrive.
        Database *db = &m_db;
        RequestLog *log = &m_log;
        return [db, log, handler, isPost](const httplib::Request &request, httplib::Response &response) {
            try {
                // Locked before the transaction starts and released after it ends. The session
                // lookup runs inside as well, since a first visit writes a row.
                auto guard = db->lock();
                Transaction transaction(*db);
                run(*db, request, response, handler, isPost);
                // Reached for refused requests too, such as a 403 or a failed sign-in, because run
                // returns normally for them.
                transaction.commit();
            } catch (const DatabaseError &) {
                // Replaces the status and body a page may have set before the storage failed.
                response.status = 500;
                response.set_content("storage error", "text/plain");
            }
            // Placed after the try block, so failed requests are logged too, and the database lock
            // is already released.
            log->write(QStringLiteral("%1 %2 %3")
                           .arg(QString::fromStdString(request.method), QString::fromStdString(request.path))
                           .arg(response.status));
        };
    }

private:
    static void run(Database &db, const httplib::Request &request, httplib::Response &response,
                    const PageHandler &handler, bool isPost)
    {
        Sessions sessions(db);
        std::optional<Session> session = sessions.find(cookie(request, QLatin1String(CookieName)));
        PageContext page { db, request, response, {}, {} };
        if (isPost) {
            const bool parsed = page.form.parse(QByteArray::fromStdString(request.body));
            // Set before the checks, because csrfMatches reads it and the refusal page is sent
            // from the same context.
            if (session)
                page.session = *session;
            // The missing session is tested first: with it, both form tokens could be empty and
            // would compare as equal. A POST does not get a new session, as no form could have
            // carried its token.
            if (!session || !parsed || !csrfMatches(page)) {
                page.sendPage(QStringLiteral("请求已失效"),
                              Html::notice(QStringLiteral("页面已过期或请求无效，请刷新页面后重试。"), true),
                              403);
                return;
            }
        } else if (!session) {
            // A first visit gets a session without an account, so that even the sign-in form has a
            // token to send back.
            session = sessions.create(0);
            setSessionCookie(response, session->token);
        }
        page.session = *session;
        handler(page);
    }

    Database &m_db;
    RequestLog &m_log;
};
} // namespace

namespace SitePages {

void install(httplib::Server &http, Database &db, RequestLog &log)
{
    // Used just while the routes are registered; the wrapped handlers do not refer to it later.
    // The patterns end in "/?", so a path works with or without its final slash.
    const PageRunner pages(db, log);
    http.Get("/", pages.wrap(home, false));
    http.Get(R"(/download/?)", pages.wrap(download, false));
    http.Get(R"(/member/login/?)", pages.wrap(showLogin, false));
    http.Post(R"(/member/login/?)", pages.wrap(submitLogin, true));
    http.Get(R"(/member/logout/?)", pages.wrap(logout, false));
    // The lambda supplies empty texts for the error and the address, since a PageHandler takes the
    // page alone.
    http.Get(R"(/member/register/?)",
             pages.wrap([](PageContext &page) { registerForm(page, {}, {}); }, false));
    http.Post(R"(/member/register/?)", pages.wrap(submitRegister, true));
    http.Get(R"(/member/forget/?)", pages.wrap([](PageContext &page) { forgetForm(page, {}); }, false));
    http.Post(R"(/member/forget/?)", pages.wrap(submitForget, true));
    http.Get(R"(/member/?)", pages.wrap(MemberPages::overview, false));
    http.Get(R"(/member/apiSet/?)", pages.wrap(MemberPages::showApiSettings, false));
    http.Post(R"(/member/apiSet/?)", pages.wrap(MemberPages::saveApiSettings, true));
    http.Get(R"(/member/editcpuid/?)", pages.wrap(MemberPages::showDevices, false));
    http.Post(R"(/member/editcpuid/?)", pages.wrap(MemberPages::saveDevices, true));
    http.Get(R"(/news/(\d+)/?)", pages.wrap(newsItem, false));
    // Registered without wrap, so a picture takes no lock, creates no session and writes no log
    // line.
    http.Get(R"(/static/([A-Za-z0-9_/-]+\.svg))", staticPicture);
}

} // namespace SitePages
