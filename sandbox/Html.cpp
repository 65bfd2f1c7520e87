/*
 * Builds the site's HTML as strings. Plain text is passed through escape, while parameters that
 * carry finished markup, such as the body of page, are inserted unchanged and must be escaped by
 * the caller.
 */
#include "Html.h"

namespace Html {

QString escape(const QString &text)
{
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, since the other order
    // would escape the "&" of the new entity.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString page(const QString &title, const QString &body, bool signedIn)
{
    const QString navigation = signedIn
        ? QStringLiteral("<a href=\"/member/\">账户</a> | <a href=\"/member/apiSet/\">API设置</a> | "
                         "<a href=\"/member/editcpuid/\">设备授权</a> | "
                         "<form class=\"inline\" method=\"get\" action=\"/member/logout\">"
                         "<button type=\"submit\">退出</button></form>")
        : QStringLiteral("<a href=\"/member/login\">登录</a> | <a href=\"/member/register\">注册</a> | "
                         "<a href=\"/member/forget\">忘记密码</a>");
    // One arg call with three values substitutes in a single pass, so a "%1" inside the body stays
    // as text. The title fills both of its places.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>%1 - Zonary</title><style>body{font-family:sans-serif;margin:2em;}"
               "form.inline{display:inline}label{display:block;margin:.5em 0}"
               ".error{color:#b00}.ok{color:#070}td,th{padding:.2em .6em;text-align:left}</style>"
               "</head><body><nav><a href=\"/\">Zonary</a> | %2</nav><h1>%1</h1>\n%3\n</body></html>\n")
        .arg(escape(title), navigation, body);
}

QString hiddenField(const QString &name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(escape(name), escape(value));
}

QString notice(const QString &text, bool error)
{
    // Empty text yields no paragraph, so callers need not test for it.
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p class=\"%1\">%2</p>")
        .arg(error ? QStringLiteral("error") : QStringLiteral("ok"), escape(text));
}

} // namespace Html
