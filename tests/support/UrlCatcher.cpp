/*
 * Registers a slot as the desktop's http and https handler and collects the addresses in a list,
 * which waitForUrls() polls while events run.
 */
#include "UrlCatcher.h"

#include <QDesktopServices>
#include <QTest>

UrlCatcher::UrlCatcher(QObject *parent)
    : QObject(parent)
{
    // The handler is called by name, so openUrl must remain an invokable slot.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

bool UrlCatcher::waitForUrls(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return opened.size() >= count; }, timeoutMs);
}

void UrlCatcher::openUrl(const QUrl &url)
{
    opened.append(url);
}
