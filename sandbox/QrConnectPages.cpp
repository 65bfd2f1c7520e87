/*
 * Imitates a QR sign-in service with a desktop page, a picture, a phone form and a poll address.
 * The desktop page creates a login and shows its code; opening the phone page marks it scanned,
 * and the form then confirms it with an account or cancels it. Meanwhile the desktop page polls
 * the TLS server for the status. The handlers share state through QrLogins, used under the
 * database lock. installPages stores the TLS port that the poll URL needs, and the handlers keep
 * this object's address, so it has to outlive the servers.
 */
#include "QrConnectPages.h"

#include "Accounts.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Html.h"
#include "QrLogins.h"
#include "QrPicture.h"
#include "RequestLog.h"
#include "ResultCode.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <chrono>
#include <httplib.h>
#include <thread>

namespace {
const char *const HtmlType = "text/html; charset=utf-8";
constexpr int PollStepMs = 20;
constexpr int MaxStateLength = 128;

QString param(const httplib::Request &request, const char *name)
{
    return QString::fromStdString(request.get_param_value(name));
}

void sendHtml(httplib::Response &response, const QString &title, const QString &body, int status = 200)
{
    // The two-argument arg() fills the places in one pass, so a "%1" inside the body stays as it
    // is. Only the title is escaped here; body has to be finished HTML.
    const QByteArray html
        = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                         "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                         "<style>body{font-family:sans-serif;margin:2em;text-align:center}"
                         "label{display:block;margin:.5em 0}.error{color:#b00}</style></head>"
                         "<body><h1>%1</h1>\n%2\n</body></html>\n")
              .arg(Html::escape(title), body)
              .toUtf8();
    response.status = status;
    response.set_content(html.constData(), static_cast<size_t>(html.size()), HtmlType);
}

// The Host header when it is a plain host name or address with an optional port;
// the sandbox's own address otherwise. Only used to build links back to the sandbox.
QString hostOf(const httplib::Request &request)
{
    static const QRegularExpression plainHost(
        QStringLiteral("\\A(?:[A-Za-z0-9.-]{1,253}|\\[[0-9A-Fa-f:]{2,39}\\])(?::[0-9]{1,5})?\\z"));
    // A host such as "sandbox:8080" is kept with its port, while one holding a slash, quote or
    // space falls back to the loopback address without a port.
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    return plainHost.match(host).hasMatch() ? host : QStringLiteral("127.0.0.1");
}

// The name of the host the TLS certificate covers, from the Host header.
QString tlsHostOf(const httplib::Request &request)
{
    // Drops the port, as the caller adds the TLS port: "localhost:8080" gives "localhost", and a
    // host name like "sandbox:8080" gives the loopback address.
    const QString host = hostOf(request);
    if (host.startsWith(QLatin1String("localhost")))
        return QStringLiteral("localhost");
    if (host.startsWith(QLatin1String("[::1]")))
        return QStringLiteral("[::1]");
    return QStringLiteral("127.0.0.1");
}

bool validRequest(const httplib::Request &request)
{
    // Anchored with \A and \z, as $ would also accept a trailing line break. An appid is "wx" plus
    // 16 lowercase hex digits, 18 characters in all.
    static const QRegularExpression appId(QStringLiteral("\\Awx[0-9a-f]{16}\\z"));
    static const QRegularExpression state(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    const QString stateValue = param(request, "state");
    // The state must hold 1 to 128 characters from its set; redirect_uri only has to be present
    // and non-empty.
    return appId.match(param(request, "appid")).hasMatch()
        && param(request, "scope") == QLatin1String("snsapi_login")
        && !param(request, "redirect_uri").isEmpty() && stateValue.size() <= MaxStateLength
        && state.match(stateValue).hasMatch();
}

// Builds the desktop page around a minimal $.ajax that loads each reply as a script element.
// poll() sends back the status it last showed: after a 404 it adds last=404, so the server holds
// the next request until something new happens. A confirmed (405) or ended (402, 666) code stops
// the loop, while a cancelled one (403) goes on, since it can still be confirmed. A 408 clears
// last, so the next poll reports the current status again.
QString qrConnectPage(const QString &uuid, const QString &pollUrl, const QString &phoneUrl)
{
    // The poll reply is a script setting window.wx_errcode and window.wx_code; a
    // browser showing this page runs it and follows along.
    return QStringLiteral(
               "<div class=\"main impowerBox\">\n"
               "<div class=\"wrp_code\"><img class=\"qrcode lightBorder\" width=\"250\" height=\"250\" "
               "src=\"/connect/qrcode/%1\" alt=\"二维码\"></div>\n"
               "<p id=\"tip\">请使用微信扫描二维码登录</p>\n"
               "<p>没有手机？<a href=\"%3\">在此页面扮演手机</a></p>\n"
               "</div>\n"
               "<script>\n"
               "var $ = { ajax: function (o) { var s = document.createElement('script');"
               " s.src = o.url; s.onload = s.onerror = function () { s.remove(); o.complete(); };"
               " document.body.appendChild(s); } };\n"
               "var last = '';\n"
               "function poll() {\n"
               "  $.ajax({type:\"GET\",url:\"%2\" + (last ? '&last=' + last : ''),dataType:\"script\","
               "cache:false,timeout:60000,complete:function () {\n"
               "    var e = window.wx_errcode, tip = document.getElementById('tip');\n"
               "    if (e == 404) { last = '404'; tip.textContent = '扫描成功，请在手机上确认'; }\n"
               "    else if (e == 403) { last = '403'; tip.textContent = '已在手机上取消'; }\n"
               "    else if (e == 405) { tip.textContent = '已确认'; return; }\n"
               "    else if (e == 402 || e == 666) { tip.textContent = '二维码已过期'; return; }\n"
               "    else { last = ''; }\n"
               "    setTimeout(poll, 100);\n"
               "  }});\n"
               "}\n"
               "poll();\n"
               "</script>")
        .arg(uuid, pollUrl, Html::escape(phoneUrl));
}

// Writes the confirm form and a separate cancel form, because the required fields would otherwise
// keep the browser from sending a cancel while they are empty. The text goes by entry.status, so a
// cancelled login is announced as one that can be confirmed again.
QString phoneForm(const QrLogins::Entry &entry, const QString &error)
{
    const QString scanned = entry.status == QrLogins::Cancelled
        ? QStringLiteral("<p>此次登录已取消，可再次确认。</p>")
        : QStringLiteral("<p>已扫描。确认后电脑上的 Zonary 将登录下面的账户。</p>");
    return Html::notice(error, true) + scanned
        + QStringLiteral("<form method=\"post\" action=\"/connect/confirm\">")
        + Html::hiddenField(QStringLiteral("uuid"), entry.uuid)
        + QStringLiteral("<label>邮箱 <input type=\"email\" name=\"email\" required></label>"
                         "<label>密码 <input type=\"password\" name=\"password\" required></label>"
                         "<button type=\"submit\" name=\"action\" value=\"confirm\">确认登录</button>"
                         "</form><form method=\"post\" action=\"/connect/confirm\">")
        + Html::hiddenField(QStringLiteral("uuid"), entry.uuid)
        + QStringLiteral("<button type=\"submit\" name=\"action\" value=\"cancel\">取消登录</button></form>");
}
} // namespace

QrConnectPages::QrConnectPages(Database &db, RequestLog &log, int holdMs)
    : m_db(db)
    , m_log(log)
    , m_holdMs(holdMs)
{ }

void QrConnectPages::installPages(httplib::Server &http, int tlsPort)
{
    m_tlsPort = tlsPort;

    http.Get("/connect/qrconnect", [this](const httplib::Request &request, httplib::Response &response) {
        // A negative port stands for no TLS port, and without one the page would have no address
        // to poll.
        if (m_tlsPort < 0) {
            m_log.write(QStringLiteral("GET /connect/qrconnect 503"));
            sendHtml(response, QStringLiteral("微信登录"),
                     QStringLiteral("<p>QR sign-in needs the TLS port (--tls-port).</p>"), 503);
            return;
        }
        // Checked before create(), so a bad request leaves no login behind.
        if (!validRequest(request)) {
            m_log.write(QStringLiteral("GET /connect/qrconnect 400"));
            sendHtml(response, QStringLiteral("微信登录"), QStringLiteral("<p class=\"error\">参数错误</p>"),
                     400);
            return;
        }
        QString uuid;
        {
            auto guard = m_db.lock();
            uuid = QrLogins(m_db).create(param(request, "state"));
        }
        const QString pollUrl = QStringLiteral("https://%1:%2/connect/l/qrconnect?uuid=%3")
                                    .arg(tlsHostOf(request))
                                    .arg(m_tlsPort)
                                    .arg(uuid);
        // Relative, as this link is opened in the same browser; the picture needs the full address
        // for another device.
        const QString phoneUrl = QStringLiteral("/connect/confirm?uuid=%1").arg(uuid);
        m_log.write(QStringLiteral("GET /connect/qrconnect 200 uuid=%1").arg(uuid));
        sendHtml(response, QStringLiteral("微信登录"), qrConnectPage(uuid, pollUrl, phoneUrl));
    });

    http.Get(R"(/connect/qrcode/([0-9a-f]{1,64}))",
             [this](const httplib::Request &request, httplib::Response &response) {
                 const QString uuid = QString::fromStdString(request.matches[1]);
                 std::optional<QrLogins::Entry> entry;
                 {
                     auto guard = m_db.lock();
                     entry = QrLogins(m_db).find(uuid);
                 }
                 // An unknown uuid leaves the picture empty, so the one check below covers it
                 // together with an empty result from QrPicture.
                 const QByteArray png = entry
                     ? QrPicture::png(
                         QStringLiteral("http://%1/connect/confirm?uuid=%2").arg(hostOf(request), uuid))
                     : QByteArray();
                 m_log.write(QStringLiteral("GET /connect/qrcode %1").arg(png.isEmpty() ? 404 : 200));
                 if (png.isEmpty()) {
                     sendHtml(response, QStringLiteral("二维码不存在"), QString(), 404);
                     return;
                 }
                 response.set_header("Cache-Control", "no-store");
                 response.set_content(png.constData(), static_cast<size_t>(png.size()), "image/png");
             });

    // Opening the phone page is the scan; without a uuid it takes the newest open code.
    http.Get("/connect/confirm", [this](const httplib::Request &request, httplib::Response &response) {
        // Held across the lookup and the scan, so no other request can change the login in
        // between.
        auto guard = m_db.lock();
        QrLogins logins(m_db);
        const QString uuid = param(request, "uuid");
        std::optional<QrLogins::Entry> entry = uuid.isEmpty() ? logins.newestOpen() : logins.find(uuid);
        if (!entry || !logins.scan(entry->uuid)) {
            m_log.write(QStringLiteral("GET /connect/confirm 404"));
            sendHtml(
                response, QStringLiteral("手机"),
                QStringLiteral("<p>没有等待扫描的二维码，或二维码已过期。请在电脑上刷新二维码后重试。</p>"),
                404);
            return;
        }
        m_log.write(QStringLiteral("GET /connect/confirm 200"));
        // entry was read before scan(), so the form still sees a Cancelled status from before this
        // visit.
        sendHtml(response, QStringLiteral("手机"), phoneForm(*entry, QString()));
    });

    http.Post("/connect/confirm", [this](const httplib::Request &request, httplib::Response &response) {
        const QString uuid = param(request, "uuid");
        const QString action = param(request, "action");
        try {
            // Declared inside the try, so a DatabaseError releases the lock before the catch block
            // logs and replies.
            auto guard = m_db.lock();
            QrLogins logins(m_db);
            const std::optional<QrLogins::Entry> entry = logins.find(uuid);
            if (!entry || entry->status == QrLogins::Waiting) {
                // Nothing was scanned with this uuid.
                m_log.write(QStringLiteral("POST /connect/confirm 404"));
                sendHtml(response, QStringLiteral("手机"), QStringLiteral("<p>二维码不存在或已过期。</p>"),
                         404);
                return;
            }
            // Anything but "cancel" is taken as a confirmation and has to pass the sign-in below.
            if (action == QLatin1String("cancel")) {
                const bool done = logins.cancel(uuid);
                m_log.write(QStringLiteral("POST /connect/confirm cancel %1").arg(done ? 200 : 409));
                sendHtml(response, QStringLiteral("手机"),
                         done ? QStringLiteral("<p>已取消登录。</p>")
                              : QStringLiteral("<p>二维码已失效。</p>"),
                         done ? 200 : 409);
                return;
            }
            Account account;
            const int code
                = Accounts(m_db).signIn(param(request, "email"), param(request, "password"), &account);
            // A failed sign-in does not touch the QR login and shows the form again with the
            // reason, so the user can retry.
            if (code != ResultCode::Ok) {
                m_log.write(QStringLiteral("POST /connect/confirm confirm 401"));
                sendHtml(response, QStringLiteral("手机"), phoneForm(*entry, ResultCode::text(code)), 401);
                return;
            }
            // confirm() can still refuse after a good sign-in, which is answered with 409 as for a
            // cancel.
            const bool done = logins.confirm(uuid, account.id);
            m_log.write(QStringLiteral("POST /connect/confirm confirm %1").arg(done ? 200 : 409));
            sendHtml(response, QStringLiteral("手机"),
                     done ? QStringLiteral("<p>已确认登录，请回到电脑。</p>")
                          : QStringLiteral("<p>二维码已失效。</p>"),
                     done ? 200 : 409);
        } catch (const DatabaseError &error) {
            m_log.write(QStringLiteral("storage error: %1").arg(QString::fromUtf8(error.what())));
            sendHtml(response, QStringLiteral("手机"), QString(), 500);
        }
    });
}

void QrConnectPages::installPoll(httplib::Server &tls)
{
    // Holds the request until the status differs from what the poller reported
    // back in "last", the code ends, or the hold time passes (408).
    tls.Get("/connect/l/qrconnect", [this](const httplib::Request &request, httplib::Response &response) {
        const QString uuid = param(request, "uuid");
        // Only a status number is ever reported back; anything else counts as none.
        static const QRegularExpression statusNumber(QStringLiteral("\\A[0-9]{3}\\z"));
        QString last = param(request, "last");
        if (!statusNumber.match(last).hasMatch())
            last.clear();
        // Also the answer when the hold time runs out, even if the login was already scanned and
        // reported.
        int status = QrLogins::Waiting;
        QString code;
        QElapsedTimer held;
        held.start();
        // Setting m_stopping ends held requests at their next round; they then answer with the
        // Waiting status.
        while (!m_stopping) {
            std::optional<QrLogins::Entry> entry;
            {
                auto guard = m_db.lock();
                entry = QrLogins(m_db).find(uuid);
            }
            // An unknown uuid gets the same answer as an expired one.
            if (!entry) {
                status = QrLogins::Expired;
                break;
            }
            // With last=404 an unchanged 404 is held, while a change to 403 is sent at the next
            // look; without last, a 404 is news too.
            const bool news = entry->status != QrLogins::Waiting && QString::number(entry->status) != last;
            // A confirmed login is sent whatever last says, since this reply carries the code the
            // page is waiting for.
            if (news || entry->status == QrLogins::Confirmed) {
                status = entry->status;
                code = entry->code;
                break;
            }
            // Checked after the lookup, so even a hold time of 0 reads the status once.
            if (held.elapsed() >= m_holdMs)
                break;
            // Sleeps outside the lock, so that the phone's requests can change the status in
            // between.
            std::this_thread::sleep_for(std::chrono::milliseconds(PollStepMs));
        }
        m_log.write(QStringLiteral("GET /connect/l/qrconnect last=%1 %2").arg(last).arg(status));
        // The code is still empty when the loop ended by timeout, stop or a missing login, so
        // wx_code is then ''.
        const QByteArray script
            = QStringLiteral("window.wx_errcode=%1;window.wx_code='%2';").arg(status).arg(code).toUtf8();
        // The page repeats the same URL while last is unchanged, so a cached reply would hide
        // later changes.
        response.set_header("Cache-Control", "no-store");
        response.set_content(script.constData(), static_cast<size_t>(script.size()),
                             "application/javascript");
    });
}
