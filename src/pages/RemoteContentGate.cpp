/*
 * Decides for each fetch of the view whether it goes out. createRequest asks fromSite about the
 * URL, adds the user's consent for web schemes, and passes the request on unchanged if either
 * admits it. Otherwise it sends a substitute request, so the caller still gets a reply object.
 */
#include "RemoteContentGate.h"

#include <QNetworkRequest>

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Embedded in the message or the program: nothing leaves the computer.
bool isLocalContent(const QString &scheme)
{
    return scheme == QLatin1String("data") || scheme == QLatin1String("qrc")
        || scheme == QLatin1String("about");
}

// A URL without a port counts as using its scheme's default, so an https URL with no port equals
// one naming 443.
int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
}

} // namespace

RemoteContentGate::RemoteContentGate(QObject *parent)
    : QNetworkAccessManager(parent)
{ }

bool RemoteContentGate::fromSite(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (isLocalContent(scheme))
        return true;
    // While no site is set, its scheme is empty and no web URL matches.
    return isWebScheme(scheme) && scheme == siteUrl.scheme().toLower() && !url.host().isEmpty()
        && url.host().compare(siteUrl.host(), Qt::CaseInsensitive) == 0
        && effectivePort(url) == effectivePort(siteUrl);
}

QNetworkReply *RemoteContentGate::createRequest(Operation op, const QNetworkRequest &request,
                                                QIODevice *outgoingData)
{
    const QUrl url = request.url();
    if (fromSite(url) || (othersAllowed && isWebScheme(url.scheme().toLower())))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // Other schemes, such as file, are refused without the signal, because consent would not admit
    // them either.
    if (isWebScheme(url.scheme().toLower()))
        emit otherHostRefused(url);
    // A scheme nobody serves: the view gets an error reply and shows nothing.
    return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl(QStringLiteral("refused:"))),
                                                nullptr);
}
