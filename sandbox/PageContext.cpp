/*
 * Reads query values and writes page or redirect answers for one site request, using its session
 * for the CSRF field and the sign-in check.
 */
#include "PageContext.h"

#include "Html.h"

#include <QUrl>
#include <httplib.h>

QString PageContext::query(const char *name) const
{
    return QString::fromStdString(request.get_param_value(name));
}

QString PageContext::csrfField() const
{
    return Html::hiddenField(QStringLiteral("csrf"), session.csrf);
}

void PageContext::sendPage(const QString &title, const QString &body, int status)
{
    response.status = status;
    const QByteArray html = Html::page(title, body, signedIn()).toUtf8();
    response.set_content(html.constData(), static_cast<size_t>(html.size()), "text/html; charset=utf-8");
}

void PageContext::redirect(const QString &location)
{
    // 303 makes the browser fetch the target with GET, also after a POST.
    response.set_redirect(location.toStdString(), 303);
}

bool PageContext::requireSignIn()
{
    if (signedIn())
        return false;
    // Slashes stay readable, while characters such as & or # are encoded so that they cannot end
    // the next value early.
    const QString back
        = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(request.path), "/"));
    redirect(QStringLiteral("/member/login?next=") + back);
    return true;
}
